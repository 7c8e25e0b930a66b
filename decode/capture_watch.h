#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qav1 {

// What became of a followed capture file since it was opened.
enum class CaptureChange {
    None,       // the same file, at least as long as the bytes read from it, and holding them still
    Shrunk,     // the same file, now shorter than the bytes read from it
    Rewritten,  // the same file, cut short and written anew (a copy-and-truncate rotation, a
                // recorder started again): the bytes already read are no longer there
    Replaced,   // the path names another file now, or none
};

// Tells whether the file at a capture's path is still the one being followed: a writer
// that truncates the capture, writes it anew or puts a new file in its place ends the
// following, since the bytes already decoded no longer belong to what the path holds. Of a
// regular file it keeps the last few KiB read and checks, at every look, that the file
// still holds them; a pipe, terminal or device has no size or bytes to look at again.
class CaptureWatch {
public:
    // Notes which file the path names now (call right after opening the capture).
    explicit CaptureWatch(std::string path);
    ~CaptureWatch();
    CaptureWatch(const CaptureWatch&) = delete;
    CaptureWatch& operator=(const CaptureWatch&) = delete;

    // bytesRead: what the reader has consumed so far. Notes the bytes just before it, which
    // the next Check looks for again.
    CaptureChange Check(std::uint64_t bytesRead);

private:
    std::string path_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    bool known_ = false;
    int fd_ = -1;  // a regular file's own descriptor, for looking at its bytes again
    std::uint64_t keptFrom_ = 0;
    std::vector<char> kept_;  // the bytes of the file from keptFrom_ when last checked
};

}  // namespace qav1
