#pragma once

#include <QIODevice>

#include <cstdint>
#include <string>

namespace qav1 {

// The operating system's own words for an error number.
std::string SystemWords(int number);

// Writes all of `size` bytes to a file descriptor: an interrupted write is taken up again,
// and a descriptor that another process set non-blocking (a pipe whose reader is slow) is
// waited for until it takes more. 0, or the errno of the write that failed; ECANCELED
// when it gave up waiting (see GiveUpWaiting). With `written`, how many bytes went to the
// descriptor, a failure part way included, is added to it.
int WriteFully(int fd, const char* data, std::size_t size, std::uint64_t* written = nullptr);

// For a command that must end when asked, even while the reader of its output takes
// nothing (a stalled pipe): once `giveUp` returns true, a write that would wait for the
// descriptor fails with ECANCELED instead, and its words are kGaveUpWaiting. The signal
// that asks must interrupt system calls (no SA_RESTART), so that a write that waits
// already returns. Nullptr: writes wait for as long as it takes.
void GiveUpWaiting(bool (*giveUp)());
inline constexpr const char* kGaveUpWaiting = "its reader took nothing more after the request to finish";

// A write-only device on a file descriptor that it does not own, writing through
// WriteFully: a failed write keeps errno's words, where the toolkit's own files report
// some failures (a full disk, a busy pipe) as "Unknown error".
class DescriptorDevice final : public QIODevice {
public:
    // hintDisk: the descriptor is a new regular file, whose pages the disk may start on
    // while the rest is being made.
    DescriptorDevice(int fd, bool hintDisk);
    bool isSequential() const override { return true; }
    // The bytes given to the descriptor, a write that failed part way included.
    std::uint64_t BytesWritten() const { return written_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    int fd_;
    bool hintDisk_;
    qint64 offset_ = 0;
    std::uint64_t written_ = 0;
};

}  // namespace qav1
