#include "descriptor_device.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qav1 {

std::string SystemWords(int number) { return std::strerror(number); }

namespace {

std::atomic<bool (*)()> giveUpWaiting{nullptr};

bool GivingUp()
{
    bool (*const giveUp)() = giveUpWaiting.load();
    return giveUp != nullptr && giveUp();
}

}  // namespace

void GiveUpWaiting(bool (*giveUp)()) { giveUpWaiting.store(giveUp); }

int WriteFully(int fd, const char* data, std::size_t size, std::uint64_t* written)
{
    while (size > 0) {
        std::size_t piece = size;
        if (GivingUp()) {
            // Only what the descriptor takes without waiting: a pipe that shows room takes
            // PIPE_BUF bytes at least.
            pollfd room{.fd = fd, .events = POLLOUT, .revents = 0};
            if (::poll(&room, 1, 0) == 0) return ECANCELED;
            piece = std::min<std::size_t>(size, PIPE_BUF);
        }
        const ssize_t wrote = ::write(fd, data, piece);
        if (wrote >= 0) {
            if (written != nullptr) *written += static_cast<std::uint64_t>(wrote);
            data += wrote;
            size -= static_cast<std::size_t>(wrote);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
        // A reader that went away shows as POLLERR: the next write says so in its words.
    }
    return 0;
}

DescriptorDevice::DescriptorDevice(int fd, bool hintDisk) : fd_(fd), hintDisk_(hintDisk)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DescriptorDevice::readData(char* /*data*/, qint64 /*maxSize*/) { return -1; }

qint64 DescriptorDevice::writeData(const char* data, qint64 size)
{
    if (const int error = WriteFully(fd_, data, static_cast<std::size_t>(size), &written_); error != 0) {
        setErrorString(QString::fromLocal8Bit(error == ECANCELED ? kGaveUpWaiting : SystemWords(error)));
        return -1;
    }
    // The disk starts on what was written while the rest is being made, so that the final
    // fsync has little left to wait for. Only a hint: nothing depends on it.
    if (hintDisk_) ::sync_file_range(fd_, offset_, size, SYNC_FILE_RANGE_WRITE);
    offset_ += size;
    return size;
}

}  // namespace qav1
