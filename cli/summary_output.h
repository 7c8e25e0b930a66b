#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace qav1 {

// Where a command writes its summary lines. A failed write (a full disk, a closed pipe)
// is reported once on standard error, under the program's name; the caller turns it into
// exit status 1.
class SummaryOutput {
public:
    explicit SummaryOutput(std::FILE* stream, std::string program = "qav1-decode")
        : stream_(stream), program_(std::move(program))
    {
    }

    // Writes the line and a line end, and flushes it; false when it could not be written.
    bool Write(const std::string& line);

private:
    std::FILE* stream_;
    std::string program_;
    bool failureReported_ = false;
};

}  // namespace qav1
