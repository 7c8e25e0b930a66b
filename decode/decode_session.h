#pragma once

#include "beacon_filter.h"
#include "capture_reader.h"
#include "decode_run.h"
#include "record_sink.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qav1 {

// How reading up to the current end of a capture ended.
enum class ReadStop { EndOfCapture, AwaitingBytes, Abandoned };

// One reading of one capture into a record sink, step by step: the work of a decode run
// between opening the capture and closing it. A beacon frame read in the step right after
// a timestamp frame (see timestamp_frame.h) gets that frame's time as its reception time;
// every other record gets none. A plain run reads to the end of the file in
// one go; a followed capture is read up to the end of the bytes written so far, again
// and again as the file grows, and judged at its end only when following stops. Both
// decode the same frames into the same records, because the reader holds its state
// across the reads.
class DecodeSession {
public:
    DecodeSession(DecoderState& state, RecordSink& sink);

    // Opens the capture, following it or not.
    std::optional<IoError> Open(const std::string& capturePath, bool following);

    // Reads steps, decoding every accepted beacon frame into the sink's next record and yielding
    // after every step, until the end of the capture (not following) or of the bytes
    // written so far (following), or until the yield answers Abandon.
    ReadStop ReadAvailable(const YieldToWindow& yieldToWindow);

    // Following off: the next end of the file ends the capture.
    void StopFollowing() { reader_.SetFollowing(false); }
    bool Following() const { return reader_.Following(); }
    bool HoldsOpenFrame() const { return reader_.HoldsOpenFrame(); }

    void Close();

    // The result so far: steps, frames, records, losses and read error; outcome and
    // export are the caller's.
    const RunResult& Result() const { return result_; }
    std::uint64_t BytesConsumed() const { return reader_.BytesConsumed(); }

private:
    // heard: the time of the timestamp frame read in the step just before, if it was one.
    void TakeFrame(const StepOutcome& step, std::optional<std::uint64_t> heard);

    DecoderState& state_;
    RecordSink& sink_;
    CaptureReader reader_;
    BeaconFilter filter_;
    RunResult result_;
    bool tableFull_ = false;
    // The time of the timestamp frame read in the last step, waiting for the step after
    // it: a beacon frame read there was heard then; any other step drops it. It outlasts
    // the end of the bytes written so far, so a followed capture split between a
    // timestamp and its beacon gives the beacon its time.
    std::optional<std::uint64_t> pendingReceptionTime_;
};

}  // namespace qav1
