/*
 * Opens the export lazily, on the first NextRecord or at Finish, and then hands records to the
 * batch writer. When opening fails, records go to a spare record, so decoding continues without
 * output. Finish reports the open failure, or a write failure with the writer's reason, or else
 * commits the target.
 */
#include "export_stream_sink.h"

#include <utility>

namespace qav1 {

ExportStreamSink::ExportStreamSink(std::optional<SaveRequest> request, WriterMaker makeWriter)
    : request_(std::move(request)), makeWriter_(std::move(makeWriter))
{
}

ExportStreamSink::~ExportStreamSink() = default;

void ExportStreamSink::OpenOnce()
{
    if (opened_) return;
    opened_ = true;
    target_ = ExportTarget::Open(request_, openFailure_);
    if (target_) writer_ = makeWriter_(target_->Device());
}

TelemetryRecord* ExportStreamSink::NextRecord()
{
    OpenOnce();
    // A failed open or write leaves the export unwritten; decoding goes on regardless.
    return writer_ ? writer_->NextRecord() : &record_;
}

void ExportStreamSink::RecordDecoded()
{
    if (writer_) writer_->RecordDecoded();
}

ExportOutcome ExportStreamSink::Finish(const std::string&, const ExportContext& context)
{
    OpenOnce();
    if (!target_) return ExportTarget::NotOpened(request_, openFailure_);
    if (!writer_->Finish()) {
        ExportOutcome failed = target_->Failed();
        failed.reason = writer_->Failure();
        return failed;
    }
    return target_->Commit(context);
}

}  // namespace qav1
