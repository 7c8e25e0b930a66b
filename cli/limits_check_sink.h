#pragma once

#include "entry_limits.h"
#include "record_sink.h"

#include <cstdint>

namespace qav1 {

// Passes everything on to the next sink and checks each decoded record against the limits
// before the next sink takes it (after that, other threads may be rendering it).
class LimitsCheckSink final : public RecordSink {
public:
    LimitsCheckSink(RecordSink& next, LimitsTally& tally) : next_(next), tally_(tally) {}

    TelemetryRecord* NextRecord() override { return current_ = next_.NextRecord(); }
    void RecordDecoded() override
    {
        tally_.Check(*current_, ++recordNumber_);
        next_.RecordDecoded();
    }
    ExportOutcome Finish(const std::string& capturePath, const ExportContext& context) override
    {
        return next_.Finish(capturePath, context);
    }
    void ReadTo(std::uint64_t bytesRead) override { next_.ReadTo(bytesRead); }

private:
    RecordSink& next_;
    LimitsTally& tally_;
    TelemetryRecord* current_ = nullptr;
    std::uint32_t recordNumber_ = 0;
};

}  // namespace qav1
