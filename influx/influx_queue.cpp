/*
 * Keeps a file-backed FIFO of line-protocol lines. The file opens with kFirstBytes, then the head
 * offset as 20 digits and an LF; the unsent lines lie between the head and the end of the file.
 * Add appends at the end. Take reads whole lines from the head without moving it, and Done
 * advances the head, rewriting the first line each time, so the next Open resumes at the last head
 * written. Open holds an exclusive lock for the queue's lifetime. Load checks the first line,
 * counts the unsent lines and drops a cut-off last line.
 */
#include "influx_queue.h"

#include "descriptor_device.h"
#include "quoted_name.h"
#include "safe_save.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {

namespace {

// Twenty zero-padded digits hold any uint64, so the first line has one fixed length and can be
// rewritten in place.
constexpr std::size_t kHeadDigits = 20;
constexpr std::uint64_t kHeaderBytes = InfluxQueue::kFirstBytes.size() + kHeadDigits + 1;
constexpr std::size_t kReadBlock = 1 << 20;

std::string Header(std::uint64_t head)
{
    char digits[kHeadDigits + 2];
    // Head 4096, for example, becomes "00000000000000004096\n". The 22-byte buffer holds the 20
    // digits, the LF and the NUL.
    std::snprintf(digits, sizeof digits, "%020llu\n", static_cast<unsigned long long>(head));
    return std::string(InfluxQueue::kFirstBytes) + digits;
}

// Writes at an absolute offset, retrying on EINTR. A write of zero bytes sets errno to ENOSPC, so
// the caller's SystemWords has a cause to name.
bool WriteAllAt(int fd, std::string_view bytes, std::uint64_t at)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Up to count bytes at `at`; fewer only at the end of the file.
bool ReadAt(int fd, std::string& out, std::uint64_t at, std::size_t count)
{
    // Reads at an absolute offset, retrying on EINTR. A short result means end of file, not an
    // error.
    out.resize(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, out.data() + got, count - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

}  // namespace

InfluxQueue::InfluxQueue(std::string path, int fd, std::uint64_t limitBytes)
    : path_(std::move(path)), fd_(fd), limit_(limitBytes)
{
}

InfluxQueue::~InfluxQueue() { ::close(fd_); }

std::unique_ptr<InfluxQueue> InfluxQueue::Open(const std::string& path, std::uint64_t limitBytes, std::string& whyNot)
{
    SaveRequest request;
    request.path = path;
    request.derivedName = true;
    request.ownFirstLines = {std::string(kFirstBytes)};
    request.what = "queue";
    SaveOutcome notOpened;
    const int fd = OpenOwnFileInPlace(request, notOpened);
    if (fd < 0) {
        whyNot = notOpened.reason;
        return nullptr;
    }
    // The queue is built before locking, so its destructor closes the descriptor on every failed
    // return below.
    std::unique_ptr<InfluxQueue> queue(new InfluxQueue(path, fd, limitBytes));
    // LOCK_NB makes a second user fail at once with a message instead of waiting for the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        whyNot = errno == EWOULDBLOCK ? "another command is using this queue" : SystemWords(errno);
        return nullptr;
    }
    if (!queue->Load(whyNot)) return nullptr;
    return queue;
}

bool InfluxQueue::Load(std::string& whyNot)
{
    struct stat file {};
    if (::fstat(fd_, &file) != 0) {
        whyNot = SystemWords(errno);
        return false;
    }
    // An empty file is taken as a new queue: its head is just past the first line and no header is
    // read.
    const auto size = static_cast<std::uint64_t>(file.st_size);
    std::string header;
    if (size > 0 && !ReadAt(fd_, header, 0, kHeaderBytes)) {
        whyNot = SystemWords(errno);
        return false;
    }
    std::uint64_t head = kHeaderBytes;
    if (size > 0) {
        const char* digits = header.data() + kFirstBytes.size();
        const auto [at, error] = std::from_chars(digits, header.data() + header.size(), head);
        // The first line must be complete, its digits must parse and end exactly at the LF, and
        // the head must not point inside it. A head of 5 is refused, for example, since the first
        // line is at least 21 bytes long.
        if (header.size() < kHeaderBytes || error != std::errc{} || at != header.data() + kHeaderBytes - 1 ||
            *at != '\n' || head < kHeaderBytes) {
            whyNot = "its first line is damaged; it is left as it is";
            return false;
        }
    }
    // The lines end at the last LF; a line cut off after it is dropped.
    std::uint64_t end = std::max(std::min(head, size), kHeaderBytes);
    std::string block;
    // Scanning starts at the head, clamped to lie between the first line's end and the file size,
    // so only unsent lines are counted. It reads in 1 MiB blocks, and end moves to just past the
    // last LF seen.
    for (std::uint64_t at = end; at < size; at += block.size()) {
        if (!ReadAt(fd_, block, at, kReadBlock) || block.empty()) break;
        std::uint64_t lineEnd = at;
        for (std::size_t i = 0; i < block.size(); ++i) {
            if (block[i] == '\n') {
                ++lines_;
                lineEnd = at + i + 1;
            }
        }
        if (lineEnd > at) end = lineEnd;
    }
    // Without lines, both offsets are reset to just past the first line.
    head_ = std::min(head, end);
    end_ = end;
    if (lines_ == 0) head_ = end_ = kHeaderBytes;
    // Truncating drops a cut-off last line. If the last LF ends at offset 90 in a 100-byte file,
    // for example, the file becomes 90 bytes.
    if (size != end_ && ::ftruncate(fd_, static_cast<off_t>(end_)) != 0) {
        whyNot = SystemWords(errno);
        return false;
    }
    // The first line is written even when unchanged, which also gives a new, empty file its
    // header.
    if (!WriteHead()) {
        whyNot = failure_;
        return false;
    }
    return true;
}

bool InfluxQueue::WriteHead()
{
    if (WriteAllAt(fd_, Header(head_), 0)) return true;
    failure_ = SystemWords(errno);
    return false;
}

// The count is taken as given and the lines are not counted. Nothing is written once the limit
// would be passed.
InfluxQueue::Added InfluxQueue::Add(std::string_view lines, std::uint64_t count)
{
    if (lines.empty()) return Added::Queued;
    if (Bytes() + lines.size() > limit_) return Added::Full;
    if (!WriteAllAt(fd_, lines, end_)) {
        failure_ = SystemWords(errno);
        // What was written of them is taken back, so that no line is cut off.
        static_cast<void>(::ftruncate(fd_, static_cast<off_t>(end_)));
        return Added::Failed;
    }
    end_ += lines.size();
    lines_ += count;
    return Added::Queued;
}

// Takes whole lines from the head, as many as fit in maxBytes, up to maxLines; the queue itself is
// left unchanged. batch.end is the offset to pass to Done. With maxLines 2 and "a\nb\nc\n", for
// example, the cut falls at 4 with two lines.
bool InfluxQueue::Take(std::uint64_t maxLines, std::uint64_t maxBytes, Batch& batch)
{
    batch = Batch{};
    if (lines_ == 0) return false;
    // At least one byte is read even when maxBytes is 0.
    const std::uint64_t wanted = std::min(Bytes(), std::max<std::uint64_t>(maxBytes, 1));
    if (!ReadAt(fd_, batch.bytes, head_, static_cast<std::size_t>(wanted))) {
        failure_ = SystemWords(errno);
        return false;
    }
    std::size_t cut = 0;
    for (std::size_t at = 0; at < batch.bytes.size() && batch.lines < maxLines; ++at) {
        if (batch.bytes[at] == '\n') {
            ++batch.lines;
            cut = at + 1;
        }
    }
    if (batch.lines == 0) {
        // One line longer than maxBytes: it goes alone.
        std::string rest;
        // The rest of a long first line is read in 1 MiB blocks until its LF. With no LF before
        // end_, no batch is returned. With maxLines 0 this branch also runs, so one line is still
        // taken.
        for (std::uint64_t at = head_ + batch.bytes.size(); cut == 0 && at < end_; at += rest.size()) {
            if (!ReadAt(fd_, rest, at, kReadBlock) || rest.empty()) break;
            const std::size_t lf = rest.find('\n');
            batch.bytes += rest.substr(0, lf == std::string::npos ? rest.size() : lf + 1);
            if (lf != std::string::npos) cut = batch.bytes.size();
        }
        if (cut == 0) return false;
        batch.lines = 1;
    }
    batch.bytes.resize(cut);
    batch.end = head_ + cut;
    return true;
}

bool InfluxQueue::Done(std::uint64_t end, std::uint64_t lines)
{
    // The head only moves forward and never past the end, so a stale or too-large end cannot move
    // it backwards or beyond. The line count is lowered without going below zero.
    head_ = std::clamp(end, head_, end_);
    lines_ -= std::min(lines, lines_);
    if (head_ == end_) {
        // All sent: the file is its first line again.
        // Emptied before the head is written: cut off between the two, the file's head
        // stands past its end, which the next Open reads as empty.
        lines_ = 0;
        head_ = end_ = kHeaderBytes;
        if (::ftruncate(fd_, static_cast<off_t>(kHeaderBytes)) != 0) {
            failure_ = SystemWords(errno);
            return false;
        }
        return WriteHead();
    }
    return WriteHead();
}

}  // namespace qav1
