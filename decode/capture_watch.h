#pragma once

#include <cstdint>
#include <string>

namespace qav1 {

// What became of a followed capture file since it was opened.
enum class CaptureChange {
    None,      // the same file, at least as long as the bytes read from it
    Shrunk,    // the same file, now shorter than the bytes read from it
    Replaced,  // the path names another file now, or none
};

// Tells whether the file at a capture's path is still the one being followed: a writer
// that truncates the capture or puts a new file in its place ends the following, since
// the bytes already decoded no longer belong to what the path holds.
class CaptureWatch {
public:
    // Notes which file the path names now (call right after opening the capture).
    explicit CaptureWatch(std::string path);

    CaptureChange Check(std::uint64_t bytesRead) const;

private:
    std::string path_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    bool known_ = false;
};

}  // namespace qav1
