#pragma once

#include "frame_buffer.h"
#include "raw_frame_store.h"
#include "record_model.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qav1 {

// What the caller of a run answers after each reader step.
enum class YieldAnswer { Continue, Abandon };

// Called after every reader step, and between the blocks of the export: the window
// processes its pending events there. The answer Abandon ends the run at once (the
// program is closing): the capture is closed and no export is written.
using YieldToWindow = std::function<YieldAnswer()>;

// Outcome of writing the export at the end of a run.
struct ExportOutcome {
    bool written = false;
    std::string path;    // where it was (or would have been) written
    std::string reason;  // why it was not written; empty when written
    bool abandoned = false;  // the program was closed while the export was written
    std::string note{};      // written, but with something the user should hear of
    std::string detail{};    // what the export counted (points sent), told after where it went
};

// What the export is told of the run it ends.
struct ExportContext {
    // Reading stopped on an error: the partial export is written only where no earlier
    // export stands, never over one.
    bool readStoppedEarly = false;
    // Called between the blocks of the export; Abandon drops the export and keeps the
    // file that stood there.
    YieldToWindow yieldToWindow;
};

// Where a decode run puts the records it decodes: the window keeps them in its table, the
// command line writes each one out as soon as it is decoded and keeps none. Every sink
// sees the same records, from the same reader, filter and frame layout.
//
// A run calls, for every accepted beacon frame in file order, NextRecord, decodes the
// frame into the record it got and then calls RecordDecoded; once the capture is read to
// its end it calls Finish exactly once. A run that cannot open its capture, or that is
// abandoned, never calls Finish: the sink's owner then drops what the sink holds.
class RecordSink {
public:
    virtual ~RecordSink() = default;

    // The record the next accepted frame is decoded into. It holds what the sink left in
    // it (decoding overwrites it entry by entry, in place); nullptr when there is no room
    // for another record, and the frame is then lost.
    virtual TelemetryRecord* NextRecord() = 0;

    // The record from the last NextRecord is decoded and may be passed on.
    virtual void RecordDecoded() = 0;

    // The capture is read to its end: completes the export of the records. May throw; the
    // run reports the exception's text as the reason the export was not written.
    virtual ExportOutcome Finish(const std::string& capturePath, const ExportContext& context) = 0;

    // Where the reading stands, in bytes of the capture, before every yield and at the end
    // of the bytes written so far: a front-end that shows progress takes it from here.
    virtual void ReadTo(std::uint64_t bytesRead) { static_cast<void>(bytesRead); }
};

// Writes the export of the records 1..count of a table; supplied by the output layer.
using ExportStep =
    std::function<ExportOutcome(const std::string& capturePath, const RecordTable&, const ExportContext&)>;

// The window's sink: records go into the table's slots 1, 2, ... (never cleared, grown by
// chunks), and Finish hands the whole table to the export step. The table's count is set
// to 0 when the sink is made. Given a frame store, it keeps each decoded record's frame,
// as the buffer holds it, under the record's number.
class TableSink final : public RecordSink {
public:
    TableSink(RecordTable& table, ExportStep exportStep, RawFrameStore* frames = nullptr,
              const FrameBuffer* buffer = nullptr);

    TelemetryRecord* NextRecord() override { return table_.NextSlot(); }
    void RecordDecoded() override;
    ExportOutcome Finish(const std::string& capturePath, const ExportContext& context) override;

private:
    RecordTable& table_;
    ExportStep exportStep_;
    RawFrameStore* frames_;
    const FrameBuffer* buffer_;
};

}  // namespace qav1
