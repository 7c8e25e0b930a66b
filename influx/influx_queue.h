#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qav1 {

// The points not yet accepted by InfluxDB, on disk: a file of line protocol that begins
// with a comment line holding how far it has been sent, so that what it holds survives
// the command and is sent by the next one. Lines are added at the end and taken from the
// head; once all are sent, the file is emptied back to its first line. The file is made
// and opened through the one safe-save path (never through a link, never a file that is
// not a queue), and held with a lock so that one command at a time uses it.
//
// Not thread-safe: its owner serialises the calls.
class InfluxQueue {
public:
    // The bytes every queue begins with.
    static constexpr std::string_view kFirstBytes = "# qav1 points waiting for InfluxDB; sent up to byte ";

    // Opens (or makes) the queue at path, holding at most limitBytes of lines not yet
    // sent; nullptr, with the reason, when it cannot. A line cut off at the end (a command
    // killed while it added it) is dropped.
    static std::unique_ptr<InfluxQueue> Open(const std::string& path, std::uint64_t limitBytes, std::string& whyNot);
    ~InfluxQueue();
    InfluxQueue(const InfluxQueue&) = delete;
    InfluxQueue& operator=(const InfluxQueue&) = delete;

    enum class Added { Queued, Full, Failed };
    // Adds `count` whole lines (each ending in LF) at the end; Full when they would take
    // the lines not sent beyond the limit, Failed (the reason in Failure) when the file
    // cannot be written. Nothing is added unless Queued.
    Added Add(std::string_view lines, std::uint64_t count);

    // Up to maxLines whole lines from the head, and no more than maxBytes (but at least
    // one line); the bytes end with a LF.
    struct Batch {
        std::string bytes;
        std::uint64_t lines = 0;
        std::uint64_t end = 0;  // where the batch ends in the file
    };
    bool Take(std::uint64_t maxLines, std::uint64_t maxBytes, Batch& batch);

    // The lines up to `end` (the end of a batch taken) are done with: sent or refused.
    bool Done(std::uint64_t end, std::uint64_t lines);

    std::uint64_t Lines() const { return lines_; }    // lines not yet done with
    std::uint64_t Bytes() const { return end_ - head_; }
    std::uint64_t Head() const { return head_; }
    const std::string& Path() const { return path_; }
    const std::string& Failure() const { return failure_; }

private:
    InfluxQueue(std::string path, int fd, std::uint64_t limitBytes);
    bool Load(std::string& whyNot);
    bool WriteHead();

    std::string path_;
    int fd_;
    std::uint64_t limit_;
    std::uint64_t head_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t lines_ = 0;
    std::string failure_;
};

}  // namespace qav1
