/*
 * Writes an export one record at a time. Open chooses the target and writes the header. Each
 * RecordDecoded renders the shared record_ into line_ and writes it. The first failed write sets
 * failed_; after that nothing more is written, and Finish reports that failure instead of
 * committing.
 */
#include "followed_export_sink.h"

namespace qav1 {

FollowedExportSink::FollowedExportSink(ExportFormat format, const ExportSettings& settings)
    : renderer_(MakeFormatRenderer(format, settings))
{
}

bool FollowedExportSink::Open(const std::optional<SaveRequest>& request)
{
    path_ = request ? request->path : "-";
    std::string reason;
    target_ = ExportTarget::Open(request, reason);
    if (!target_) {
        failed_ = true;
        failure_ = reason;
        return false;
    }
    const std::string header = renderer_->Header();
    return header.empty() || Write(header);
}

bool FollowedExportSink::Write(std::string_view bytes)
{
    if (failed_) return false;
    QIODevice& device = target_->Device();
    if (device.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        failed_ = true;
        failure_ = device.errorString().toStdString();
    }
    return !failed_;
}

void FollowedExportSink::RecordDecoded()
{
    if (failed_) return;
    line_.Clear();
    renderer_->Append(line_, record_);
    // The result is not needed here: Write itself records any failure in failed_ and failure_.
    Write(std::string_view(line_.Data(), line_.Size()));
}

ExportOutcome FollowedExportSink::Finish(const std::string& /*capturePath*/, const ExportContext& /*context*/)
{
    if (failed_) return ExportOutcome{.written = false, .path = path_, .reason = failure_};
    // Every line is written already: the end only makes the file durable and closes it.
    return target_->Commit(ExportContext{});
}

}  // namespace qav1
