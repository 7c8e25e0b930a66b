#pragma once

// The lines of a SatNOGS frame export, read from the last to the first (the export puts the
// newest frame first) in bounded memory, however long the file or its lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qav1 {

// The longest line a frame line can be: the time, the bar, a frame of up to 1024 bytes in
// hex, and a carriage return.
inline constexpr std::size_t kLongestFrameLine = 19 + 1 + 2 * 1024 + 1;

class BackwardLines {
public:
    // Reads the descriptor (not taken) up to size, the file's size when it was opened.
    BackwardLines(int fd, std::uint64_t size, std::size_t longest = kLongestFrameLine);

    struct Line {
        std::string text;      // without its line end and, on the first line, without a UTF-8 byte order mark
        bool tooLong = false;  // longer than `longest`: text is empty
    };

    // The line before the one returned last, from the file's last line on; false once
    // the first line has been returned. A line end at the very end of the file ends the
    // last line and begins none. Throws std::system_error when the file cannot be read.
    bool Previous(Line& line);

    // Bytes from the start of the file to the start of the line returned last.
    std::uint64_t Left() const { return end_; }

private:
    // The offset of the last line end before `before`, or -1 for none.
    std::int64_t LineEndBefore(std::uint64_t before);
    void ReadAt(std::uint64_t offset, char* into, std::size_t bytes) const;

    int fd_;
    std::size_t longest_;
    std::uint64_t end_;  // the line to return next ends here
    bool done_;
    std::vector<char> block_;  // the file's bytes from blockStart_ on
    std::uint64_t blockStart_ = 0;
};

}  // namespace qav1
