/*
 * Writes the command's error and summary lines, and picks the summary's descriptor so it stays out
 * of the files written.
 */
#include "summary_output.h"

#include "descriptor_device.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {

bool PrintError(std::string_view line, std::string_view program)
{
    const std::string text = std::string(program) + ": " + std::string(line) + "\n";
    // WriteFully gives 0 on success, else an error number.
    return WriteFully(STDERR_FILENO, text.data(), text.size()) == 0;
}

int SummaryDescriptor(bool exportOnStandardOutput, const std::vector<std::optional<std::string>>& writtenPaths)
{
    if (exportOnStandardOutput) return STDERR_FILENO;
    struct stat output {};
    // A terminal or /dev/null is a character device; a failing fstat also keeps standard output.
    if (::fstat(STDOUT_FILENO, &output) != 0 || S_ISCHR(output.st_mode)) return STDOUT_FILENO;
    for (const std::optional<std::string>& path : writtenPaths) {
        struct stat written {};
        // Same device and inode means standard output is this file; an empty entry or one that
        // cannot be stat-ed is skipped.
        if (path && ::stat(path->c_str(), &written) == 0 && written.st_dev == output.st_dev &&
            written.st_ino == output.st_ino) {
            return STDERR_FILENO;
        }
    }
    return STDOUT_FILENO;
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
