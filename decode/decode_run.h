#pragma once

#include "capture_reader.h"
#include "frame_buffer.h"
#include "io_error.h"
#include "raw_frame_store.h"
#include "record_model.h"
#include "record_sink.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qav1 {

// The process-wide decoding state, created once at start-up and passed down: the frame
// buffer and the record table outlive every run. How far a run has read is told to its
// sink (RecordSink::ReadTo).
struct DecoderState {
    FrameBuffer frameBuffer;
    RecordTable records;
};

enum class RunOutcome { Completed, OpenFailed, Abandoned };

struct RunResult {
    RunOutcome outcome = RunOutcome::Completed;
    std::uint32_t recordCount = 0;
    std::uint64_t framesRead = 0;     // reader steps that read a frame
    std::uint64_t steps = 0;          // reader steps (one yield after each)
    std::optional<IoError> openError; // why the capture could not be opened (OpenFailed)
    std::optional<IoError> readError; // a read failed before the end of the file
    std::uint64_t bytesRead = 0;      // of the capture; where reading stopped
    // Accepted beacon frames that got no record because memory for a new slot ran out;
    // from the first of them on the run decodes no further frame but reads to the end.
    std::uint64_t beaconFramesLost = 0;
    // Records that got a reception time from a timestamp frame read just before them.
    std::uint64_t receptionTimes = 0;
    ExportOutcome exportOutcome;      // meaningful for Completed
};

// The note for a capture that was read through but held no beacon frame: most likely it
// is not a capture of the satellite's beacon at all.
inline constexpr char kNoBeaconNote[] = "no beacon frames found: is this a capture of the satellite's beacon?";

// Whether a completed run read its capture without finding a single beacon frame.
bool NoBeaconFound(const RunResult& result);

// Decodes a whole capture into a sink: reads the capture step by step, decodes every
// accepted beacon frame into the sink's next record, yields after every step, then closes
// the capture and lets the sink finish its export. A capture that cannot be opened ends
// the run as OpenFailed with the system's reason in openError; the front-end words it.
// state.records is left alone.
RunResult DecodeRun(DecoderState& state, const std::string& capturePath,
                    const YieldToWindow& yieldToWindow, RecordSink& sink);

// The same run into state.records (a TableSink), with exportStep writing the export; each
// record's frame goes into rawFrames too, when the caller keeps them.
RunResult DecodeRun(DecoderState& state, const std::string& capturePath,
                    const YieldToWindow& yieldToWindow, const ExportStep& exportStep,
                    RawFrameStore* rawFrames = nullptr);

}  // namespace qav1
