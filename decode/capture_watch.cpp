#include "capture_watch.h"

#include <sys/stat.h>

#include <utility>

namespace qav1 {

CaptureWatch::CaptureWatch(std::string path) : path_(std::move(path))
{
    struct stat status {};
    if (::stat(path_.c_str(), &status) == 0) {
        device_ = status.st_dev;
        inode_ = status.st_ino;
        known_ = true;
    }
}

CaptureChange CaptureWatch::Check(std::uint64_t bytesRead) const
{
    struct stat status {};
    if (!known_ || ::stat(path_.c_str(), &status) != 0) return CaptureChange::Replaced;
    if (status.st_dev != device_ || status.st_ino != inode_) return CaptureChange::Replaced;
    if (static_cast<std::uint64_t>(status.st_size) < bytesRead) return CaptureChange::Shrunk;
    return CaptureChange::None;
}

}  // namespace qav1
