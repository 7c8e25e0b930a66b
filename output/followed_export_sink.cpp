#include "followed_export_sink.h"

namespace qav1 {

FollowedExportSink::FollowedExportSink(const RenderLocale& locale, Format format, CsvColumns csvColumns,
                                       const LimitsTable* limits, const std::string& station)
    : csv_(locale, csvColumns), json_(limits), influx_(station), format_(format)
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
    if (format_ != Format::Csv) return true;
    std::string header;
    csv_.AppendHeader(header);
    return Write(header);
}

bool FollowedExportSink::Write(const std::string& bytes)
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
    line_.clear();
    if (format_ == Format::JsonLines) {
        json_.AppendRecord(line_, record_);
    } else if (format_ == Format::Influx) {
        influx_.AppendRecord(line_, record_);
    } else {
        const std::string_view time = csv_.TimeBytes(record_);
        line_.resize(csv_.MaxRecordBytes(static_cast<std::size_t>(time.size())));
        line_.resize(static_cast<std::size_t>(csv_.WriteRecord(line_.data(), time, record_) - line_.data()));
    }
    Write(line_);
}

ExportOutcome FollowedExportSink::Finish(const std::string& /*capturePath*/, const ExportContext& /*context*/)
{
    if (failed_) return ExportOutcome{.written = false, .path = path_, .reason = failure_};
    // Every line is written already: the end only makes the file durable and closes it.
    return target_->Commit(ExportContext{});
}

}  // namespace qav1
