#include "export_target.h"

#include "derived_output_path.h"

#include <QFile>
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
                         .abandoned = saved.kind == SaveOutcome::Kind::Abandoned};
}

ExportTarget::ExportTarget(std::unique_ptr<PendingSave> save, std::unique_ptr<QFileDevice> standardOutput,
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
    return std::unique_ptr<ExportTarget>(new ExportTarget(std::move(save), nullptr, request.path));
}

std::unique_ptr<ExportTarget> ExportTarget::StandardOutput(std::string& reason)
{
    auto file = std::make_unique<QFile>();
    if (!file->open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = file->errorString().toStdString();
        return nullptr;
    }
    return std::unique_ptr<ExportTarget>(new ExportTarget(nullptr, std::move(file), "-"));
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
    if (!save_) return ExportOutcome{.written = true, .path = reportedPath_, .reason = {}};
    return ExportOutcomeOf(save_->Commit(context.readStoppedEarly), reportedPath_);
}

ExportOutcome ExportTarget::Failed()
{
    if (save_) save_->Discard();
    return ExportOutcome{.written = false, .path = reportedPath_, .reason = Device().errorString().toStdString()};
}

}  // namespace qav1
