#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qav1 {

// Writes a line of the command's own to standard error, the program's name and ": "
// before it: an interrupted write is taken up again, a non-blocking one waited for. False
// when it could not be written.
bool PrintError(std::string_view line, std::string_view program = "qav1-decode");

// Where the summary lines go: standard output, unless the export goes there or standard
// output is one of the files the command writes (a name such as /dev/stdout, or the
// shell's redirection into the export or the recording), so that no summary ends up
// inside the data: then standard error. A terminal or /dev/null is no such file.
int SummaryDescriptor(bool exportOnStandardOutput, const std::vector<std::optional<std::string>>& writtenPaths);

// Where a command writes its summary lines. A failed write (a full disk, a closed pipe)
// is reported once on standard error, under the program's name; the caller turns it into
// exit status 1.
class SummaryOutput {
public:
    explicit SummaryOutput(int fd, std::string program = "qav1-decode") : fd_(fd), program_(std::move(program)) {}

    // Writes the line and a line end; false when it could not be written.
    bool Write(const std::string& line);

private:
    int fd_;
    std::string program_;
    bool failureReported_ = false;
};

}  // namespace qav1
