#pragma once

#include "progress_bar.h"
#include "record_sink.h"

namespace qav1 {

// Passes everything on to the sink that writes the export, shows how far the capture is
// read on the progress bar, if there is one, and its last step (the export's remaining
// block written, synced and put in place) as a phase of its own there.
class ExportPhaseSink final : public RecordSink {
public:
    ExportPhaseSink(RecordSink& exportSink, ProgressBar* progress) : exportSink_(exportSink), progress_(progress) {}

    TelemetryRecord* NextRecord() override { return exportSink_.NextRecord(); }
    void RecordDecoded() override { exportSink_.RecordDecoded(); }
    void ReadTo(std::uint64_t bytesRead) override
    {
        if (progress_ != nullptr) progress_->Update(bytesRead);
    }
    ExportOutcome Finish(const std::string& capturePath, const ExportContext& context) override
    {
        if (progress_ != nullptr) progress_->BeginPhase("writing export", std::nullopt);
        return exportSink_.Finish(capturePath, context);
    }

private:
    RecordSink& exportSink_;
    ProgressBar* progress_;
};

}  // namespace qav1
