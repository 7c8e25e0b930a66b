/*
 * Checks whether a followed capture's path still names the same file with the bytes already read.
 * The constructor notes the path's device and inode and, for a regular file, opens its own
 * descriptor, confirmed to be that same file. Each Check tests identity, then size against
 * bytesRead, then rereads the bytes kept last time, and finally keeps up to 4096 bytes just before
 * bytesRead for the next call.
 */
#include "capture_watch.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace qav1 {
namespace {

constexpr std::uint64_t kKeptBytes = 4096;

// Reads size bytes at offset; fewer when the file ends first.
std::vector<char> BytesAt(int fd, std::uint64_t offset, std::size_t size)
{
    std::vector<char> bytes(size);
    std::size_t got = 0;
    while (got < size) {
        // pread leaves the descriptor's offset alone; a short read goes on, EINTR retries, and
        // zero or another error stops with what was got.
        const ssize_t n = ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

CaptureWatch::CaptureWatch(std::string path) : path_(std::move(path))
{
    struct stat status {};
    if (::stat(path_.c_str(), &status) != 0) return;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    known_ = true;
    if (!S_ISREG(status.st_mode)) return;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    // If the path was swapped between stat and open, no descriptor is kept, and Check then skips
    // the byte comparison.
    if (fd_ >= 0 && (::fstat(fd_, &opened) != 0 || opened.st_dev != status.st_dev || opened.st_ino != status.st_ino)) {
        ::close(fd_);
        fd_ = -1;
    }
}

CaptureWatch::~CaptureWatch()
{
    if (fd_ >= 0) ::close(fd_);
}

CaptureChange CaptureWatch::Check(std::uint64_t bytesRead)
{
    struct stat status {};
    if (!known_ || ::stat(path_.c_str(), &status) != 0) return CaptureChange::Replaced;
    if (status.st_dev != device_ || status.st_ino != inode_) return CaptureChange::Replaced;
    // A pipe, terminal or device: its size says nothing, and its bytes cannot be read again.
    if (!S_ISREG(status.st_mode)) return CaptureChange::None;
    if (static_cast<std::uint64_t>(status.st_size) < bytesRead) return CaptureChange::Shrunk;
    if (fd_ < 0) return CaptureChange::None;
    if (!kept_.empty() && BytesAt(fd_, keptFrom_, kept_.size()) != kept_) return CaptureChange::Rewritten;
    // With bytesRead 10000 the bytes 5904 to 9999 are kept; with bytesRead 100, bytes 0 to 99.
    keptFrom_ = bytesRead - std::min(bytesRead, kKeptBytes);
    kept_ = BytesAt(fd_, keptFrom_, static_cast<std::size_t>(bytesRead - keptFrom_));
    return CaptureChange::None;
}

}  // namespace qav1
