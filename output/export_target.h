#pragma once

// What the CSV and JSON Lines exports share: where an export goes, and the file it is
// written to while the capture is decoded.

#include "decode_run.h"
#include "safe_save.h"

#include <QIODevice>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qav1 {

// Where an export of capturePath goes: the path the user named (--output), which may be
// anything the user chose, or else the capture's name with extension, where only an absent
// name, an empty file or an earlier export (a file that begins with one of ownFirstBytes)
// is written. Paths are the bytes the system is given, kept as they are.
SaveRequest ExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath,
                          std::string_view extension, std::vector<std::string> ownFirstBytes);

// The outcome of an export saved through SaveFile or PendingSave at path.
ExportOutcome ExportOutcomeOf(const SaveOutcome& saved, const std::string& path);

// A file being written as an export through PendingSave (a failed or abandoned export
// leaves the previous one intact), or the process's standard output.
class ExportTarget {
public:
    // Opens the request's path; nullptr and the reason when it may not or cannot be written.
    static std::unique_ptr<ExportTarget> Open(const SaveRequest& request, std::string& reason);

    // The process's standard output, written in place; reported as "-".
    static std::unique_ptr<ExportTarget> StandardOutput(std::string& reason);

    // The request's path, or the standard output where there is no request.
    static std::unique_ptr<ExportTarget> Open(const std::optional<SaveRequest>& request, std::string& reason);

    // The outcome of an export whose target could not be opened, for the reason given.
    static ExportOutcome NotOpened(const std::optional<SaveRequest>& request, const std::string& reason);

    QIODevice& Device();

    // Completes the export: the new file replaces the old one, unless reading stopped
    // early and a file with content stands there.
    ExportOutcome Commit(const ExportContext& context);

    // The outcome of an export that failed while being written: the device's reason.
    ExportOutcome Failed();

private:
    ExportTarget(std::unique_ptr<PendingSave> save, std::unique_ptr<QIODevice> standardOutput,
                 std::string reportedPath);

    std::unique_ptr<PendingSave> save_;
    std::unique_ptr<QIODevice> standardOutput_;
    std::string reportedPath_;
};

}  // namespace qav1
