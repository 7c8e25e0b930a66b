/*
 * Makes the table sink, which resets the table's count. Finish hands the table to the export step
 * when one was given.
 */
#include "record_sink.h"

#include <utility>

namespace qav1 {

TableSink::TableSink(RecordTable& table, ExportStep exportStep) : table_(table), exportStep_(std::move(exportStep))
{
    table_.Reset();
}

ExportOutcome TableSink::Finish(const std::string& capturePath, const ExportContext& context)
{
    if (!exportStep_) return ExportOutcome{.written = false, .path = {}, .reason = "no export was asked for"};
    return exportStep_(capturePath, table_, context);
}

}  // namespace qav1
