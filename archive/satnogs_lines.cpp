/*
 * Walks a file's lines from the end back to the start with pread, keeping at most one 64 KiB block
 * of the file in memory. The constructor drops a single trailing line end. Each Previous call asks
 * LineEndBefore for the nearest line end before the current end, cuts out the line between the two
 * and moves the end back to that line end. LineEndBefore reuses the cached block when the offset
 * falls inside it, and otherwise reads the block that ends at that offset.
 */
#include "satnogs_lines.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace qav1 {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

BackwardLines::BackwardLines(int fd, std::uint64_t size, std::size_t longest)
    : fd_(fd), longest_(longest), end_(size), done_(size == 0)
{
    if (size > 0) {
        char last = 0;
        // Reading the last byte first means a final "\n" closes the last line instead of giving an
        // empty line after it.
        ReadAt(size - 1, &last, 1);
        if (last == '\n') --end_;
    }
}

void BackwardLines::ReadAt(std::uint64_t offset, char* into, std::size_t bytes) const
{
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::pread(fd_, into + got, bytes - got, static_cast<off_t>(offset + got));
        // A read interrupted by a signal is tried again; any other failure carries errno out as a
        // std::system_error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category());
        // The file was cut short while it was read: what is gone reads as a line end.
        if (n == 0) {
            std::fill(into + got, into + bytes, '\n');
            return;
        }
        got += static_cast<std::size_t>(n);
    }
}

std::int64_t BackwardLines::LineEndBefore(std::uint64_t before)
{
    while (before > 0) {
        // A block is read only when before lies outside the cached one. The block starts empty, so
        // the first call always reads. For example, before = 100000 reads bytes 34464 to 99999.
        if (before <= blockStart_ || before > blockStart_ + block_.size()) {
            blockStart_ = before > kBlockBytes ? before - kBlockBytes : 0;
            block_.resize(static_cast<std::size_t>(before - blockStart_));
            ReadAt(blockStart_, block_.data(), block_.size());
        }
        const auto stop = block_.begin() + static_cast<std::ptrdiff_t>(before - blockStart_);
        const auto found = std::find(std::make_reverse_iterator(stop), block_.rend(), '\n');
        // rend() - found counts the bytes from the block's start through the line end, so
        // subtracting 1 gives the line end's index in the block, and adding blockStart_ gives its
        // file offset.
        if (found != block_.rend()) return static_cast<std::int64_t>(blockStart_) + (block_.rend() - found) - 1;
        before = blockStart_;
    }
    return -1;
}

bool BackwardLines::Previous(Line& line)
{
    if (done_) return false;
    const std::int64_t lineEnd = LineEndBefore(end_);
    const std::uint64_t start = static_cast<std::uint64_t>(lineEnd + 1);
    const std::uint64_t length = end_ - start;
    // The first line may be three bytes longer, so a byte order mark does not push a line of the
    // full allowed length over the limit.
    line.tooLong = length > longest_ + (start == 0 ? kByteOrderMark.size() : 0);
    line.text.clear();
    if (!line.tooLong) {
        line.text.resize(static_cast<std::size_t>(length));
        // The cached block is copied only when it holds the whole line; a line that crosses a
        // block boundary is read again from the file.
        if (start >= blockStart_ && end_ <= blockStart_ + block_.size()) {
            std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(start - blockStart_), length, line.text.begin());
        } else {
            ReadAt(start, line.text.data(), line.text.size());
        }
        if (start == 0 && line.text.starts_with(kByteOrderMark)) line.text.erase(0, kByteOrderMark.size());
        if (line.text.ends_with('\r')) line.text.pop_back();
    }
    // No line end before means this line starts at offset 0, so it is the last one returned.
    if (lineEnd < 0) {
        done_ = true;
        end_ = 0;
    } else {
        end_ = static_cast<std::uint64_t>(lineEnd);
    }
    return true;
}

}  // namespace qav1
