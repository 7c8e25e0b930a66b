#include "record_sink.h"

#include <utility>

namespace qav1 {

TableSink::TableSink(RecordTable& table, ExportStep exportStep, RawFrameStore* frames, const FrameBuffer* buffer)
    : table_(table), exportStep_(std::move(exportStep)), frames_(buffer ? frames : nullptr), buffer_(buffer)
{
    table_.Reset();
}

void TableSink::RecordDecoded()
{
    if (frames_) frames_->Keep(table_.Count(), *buffer_);
}

ExportOutcome TableSink::Finish(const std::string& capturePath, const ExportContext& context)
{
    if (!exportStep_) return ExportOutcome{.written = false, .path = {}, .reason = "no export was asked for"};
    return exportStep_(capturePath, table_, context);
}

}  // namespace qav1
