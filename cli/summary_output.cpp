#include "summary_output.h"

#include <cerrno>
#include <cstring>

namespace qav1 {

bool SummaryOutput::Write(const std::string& line)
{
    errno = 0;
    const bool written = std::fprintf(stream_, "%s\n", line.c_str()) >= 0 && std::fflush(stream_) == 0 &&
                         std::ferror(stream_) == 0;
    if (written) return true;
    const int error = errno;
    std::clearerr(stream_);
    if (!failureReported_) {
        std::fprintf(stderr, "%s: cannot write the summary: %s\n", program_.c_str(),
                     error != 0 ? std::strerror(error) : "write error");
        failureReported_ = true;
    }
    return false;
}

}  // namespace qav1
