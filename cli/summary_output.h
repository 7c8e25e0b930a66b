#pragma once

#include <string>
#include <string_view>

namespace qav1 {

// Writes a line of the command's own to standard error, "qav1-decode: " before it: an
// interrupted write is taken up again, a non-blocking one waited for. False when it could
// not be written.
bool PrintError(std::string_view line);

// Where qav1-decode writes its summary lines. A failed write (a full disk, a closed pipe)
// is reported once on standard error; the caller turns it into exit status 1.
class SummaryOutput {
public:
    explicit SummaryOutput(int fd) : fd_(fd) {}

    // Writes the line and a line end; false when it could not be written.
    bool Write(const std::string& line);

private:
    int fd_;
    bool failureReported_ = false;
};

}  // namespace qav1
