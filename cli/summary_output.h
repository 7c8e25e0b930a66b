#pragma once

#include <cstdio>
#include <string>

namespace qav1 {

// Where qav1-decode writes its summary lines. A failed write (a full disk, a closed pipe)
// is reported once on standard error; the caller turns it into exit status 1.
class SummaryOutput {
public:
    explicit SummaryOutput(std::FILE* stream) : stream_(stream) {}

    // Writes the line and a line end, and flushes it; false when it could not be written.
    bool Write(const std::string& line);

private:
    std::FILE* stream_;
    bool failureReported_ = false;
};

}  // namespace qav1
