/*
 * Builds the save request for an export and wraps the file or standard output that the export is
 * written to. ExportRequest fills a SaveRequest and adds the derived-name guard only when the user
 * named no path. ExportTarget::Open hands the request to PendingSave. Commit and Failed turn the
 * end of that save into an ExportOutcome, reported under the request's path or "-". Standard
 * output has no pending save: it is written in place, and Commit reports it as written.
 */
#include "export_target.h"

#include "derived_output_path.h"
#include "descriptor_device.h"

#include <unistd.h>
#include <utility>

namespace qav1 {

SaveRequest ExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath,
                          std::string_view extension, std::vector<std::string> ownFirstBytes)
{
    SaveRequest request;
    request.what = "export";
    request.capturePath = capturePath;
    if (namedPath) {
        request.path = *namedPath;
    } else {
        // Only a derived path carries derivedName and the format's first lines for recognising an
        // earlier export; a path the user named gets neither.
        request.path = DerivedOutputPath(capturePath, std::string(extension));
        request.derivedName = true;
        request.ownFirstLines = std::move(ownFirstBytes);
    }
    return request;
}

ExportOutcome ExportOutcomeOf(const SaveOutcome& saved, const std::string& path)
{
    return ExportOutcome{.written = saved.Saved(),
                         .path = path,
                         .reason = saved.reason,
                         .abandoned = saved.kind == SaveOutcome::Kind::Abandoned,
                         .note = saved.note};
}

ExportTarget::ExportTarget(std::unique_ptr<PendingSave> save, std::unique_ptr<QIODevice> standardOutput,
                           std::string reportedPath)
    : save_(std::move(save)), standardOutput_(std::move(standardOutput)), reportedPath_(std::move(reportedPath))
{
}

std::unique_ptr<ExportTarget> ExportTarget::Open(const SaveRequest& request, std::string& reason)
{
    SaveOutcome notOpened;
    std::unique_ptr<PendingSave> save = PendingSave::Open(request, notOpened);
    if (!save) {
        reason = notOpened.reason;
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach, so the target is built with
    // new inside the class.
    return std::unique_ptr<ExportTarget>(new ExportTarget(std::move(save), nullptr, request.path));
}

std::unique_ptr<ExportTarget> ExportTarget::StandardOutput(std::string& /*reason*/)
{
    // Written through the descriptor itself: a pipe that its reader made non-blocking is
    // waited for, and a failure keeps the system's words.
    return std::unique_ptr<ExportTarget>(
        new ExportTarget(nullptr, std::make_unique<DescriptorDevice>(STDOUT_FILENO, false), "-"));
}

std::unique_ptr<ExportTarget> ExportTarget::Open(const std::optional<SaveRequest>& request, std::string& reason)
{
    return request ? Open(*request, reason) : StandardOutput(reason);
}

ExportOutcome ExportTarget::NotOpened(const std::optional<SaveRequest>& request, const std::string& reason)
{
    return ExportOutcome{.written = false, .path = request ? request->path : "-", .reason = reason};
}

QIODevice& ExportTarget::Device() { return save_ ? save_->Device() : *standardOutput_; }

ExportOutcome ExportTarget::Commit(const ExportContext& context)
{
    // Standard output has nothing to replace or discard: its bytes are already delivered, so it is
    // reported as written.
    if (!save_) return ExportOutcome{.written = true, .path = reportedPath_, .reason = {}};
    return ExportOutcomeOf(save_->Commit(context.readStoppedEarly), reportedPath_);
}

ExportOutcome ExportTarget::Failed()
{
    if (save_) save_->Discard();
    // For standard output nothing is discarded; either way, the reason is the device's own error
    // text.
    return ExportOutcome{.written = false, .path = reportedPath_, .reason = Device().errorString().toStdString()};
}

}  // namespace qav1
