#pragma once

#include "export_target.h"
#include "ordered_batch_writer.h"
#include "record_sink.h"
#include "safe_save.h"

#include <QIODevice>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qav1 {

// The command line's sink for an export format: renders and writes records' lines a batch
// at a time, as soon as a batch is decoded, and keeps no table, so memory stays the same
// whatever the capture's size. Frames are decoded into the records of a few batches that
// the writer reuses in turn, while other threads render the batches before them. The
// export is opened when the first record arrives (or at Finish for a capture without
// beacon frames), never for a capture that cannot be opened; an abandoned run discards it.
class ExportStreamSink : public RecordSink {
public:
    // Makes the format's writer on the opened export.
    using WriterMaker = std::function<std::unique_ptr<OrderedBatchWriter>(QIODevice&)>;

    // The export goes where the request says (see ExportRequest), or to the process's
    // standard output without one.
    ExportStreamSink(std::optional<SaveRequest> request, WriterMaker makeWriter);
    ~ExportStreamSink() override;

    TelemetryRecord* NextRecord() override;
    void RecordDecoded() override;
    ExportOutcome Finish(const std::string& capturePath, const ExportContext& context) override;

private:
    void OpenOnce();

    std::optional<SaveRequest> request_;
    WriterMaker makeWriter_;
    TelemetryRecord record_;  // decoded into when the export could not be opened
    bool opened_ = false;
    std::string openFailure_;
    std::unique_ptr<ExportTarget> target_;
    // Declared last: dropped first, its threads stopped before the target goes.
    std::unique_ptr<OrderedBatchWriter> writer_;
};

}  // namespace qav1
