#include "lock_holder.h"

#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qav1 {

namespace {

// SQLite's locks lie on the bytes from 1 GiB on: pending, reserved and 510 shared bytes.
constexpr std::uint64_t kFirstLockByte = 0x4000'0000;
constexpr std::uint64_t kLastLockByte = kFirstLockByte + 2 + 510;

std::string ProcessName(long pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

std::string LockHolder(const std::string& path)
{
    // The file is never opened here: closing a descriptor of it would drop the locks
    // this process holds on it.
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return "another program";
    std::ifstream locks("/proc/locks");
    // Holders by rank: a writer before a reader, and one on the file's own device before
    // one on the same inode number only (an overlay file system lists the device below).
    long holders[4] = {0, 0, 0, 0};
    for (std::string line; std::getline(locks, line);) {
        // "1: POSIX  ADVISORY  WRITE 4711 08:02:1234 1073741824 1073741825"; a waiter's
        // line has "->" after the number and holds nothing.
        std::istringstream fields(line);
        std::string number, kind, advisory, access, device, start, end;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "POSIX") continue;
        if (!(fields >> advisory >> access >> pid >> device >> start >> end)) continue;
        unsigned major = 0;
        unsigned minor = 0;
        std::uintmax_t inode = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%ju", &major, &minor, &inode) != 3) continue;
        if (inode != file.st_ino || pid == ::getpid()) continue;
        const std::uint64_t first = std::strtoull(start.c_str(), nullptr, 10);
        const std::uint64_t last = end == "EOF" ? UINT64_MAX : std::strtoull(end.c_str(), nullptr, 10);
        if (last < kFirstLockByte || first > kLastLockByte) continue;
        const int rank = (makedev(major, minor) == file.st_dev ? 0 : 2) + (access == "WRITE" ? 0 : 1);
        if (holders[rank] == 0) holders[rank] = pid;
    }
    for (const long pid : holders) {
        if (pid != 0) return "process " + std::to_string(pid) + " (" + ProcessName(pid) + ")";
    }
    return "another program";
}

}  // namespace qav1
