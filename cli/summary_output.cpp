#include "summary_output.h"

#include "descriptor_device.h"

#include <unistd.h>

namespace qav1 {

bool PrintError(std::string_view line, std::string_view program)
{
    const std::string text = std::string(program) + ": " + std::string(line) + "\n";
    return WriteFully(STDERR_FILENO, text.data(), text.size()) == 0;
}

bool SummaryOutput::Write(const std::string& line)
{
    const std::string text = line + "\n";
    const int error = WriteFully(fd_, text.data(), text.size());
    if (error == 0) return true;
    if (!failureReported_) {
        PrintError("cannot write the summary: " + SystemWords(error), program_);
        failureReported_ = true;
    }
    return false;
}

}  // namespace qav1
