#pragma once

#include "beacon_filter.h"
#include "capture_reader.h"
#include "capture_watch.h"
#include "decode_run.h"
#include "record_sink.h"
#include "stamped_recording.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qav1 {

// How reading up to the current end of a capture ended.
enum class ReadStop { EndOfCapture, AwaitingBytes, Abandoned };

// What EndReading and Finish do with the capture once its end is judged.
enum class AfterFinish {
    Close,     // the capture is closed: the reading is over
    KeepOpen,  // the capture stays open, so that following can go on from its end (ResumeFollowing)
};

// What a look at a followed capture found.
enum class FollowState {
    Growing,    // read to the end of the bytes written so far; more may come
    ReadEnded,  // a read failed: the capture gives nothing more
    Changed,    // the file at the path was cut short or replaced: following must end
    Abandoned,  // the yield answered Abandon
};

// The one reading loop of the program: one reading of one capture into a record sink,
// step by step, between opening the capture and finishing its export. A plain run reads
// to the end of the file in one go; a followed capture is read up to the end of the
// bytes written so far, again and again as the file grows, and judged at its end only
// when following stops. Both decode the same frames into the same records, because the
// reader holds its state across the reads. A front-end gives it a sink, a yield and, to
// follow, something that waits for its stop (FollowUntilStopped) or looks on a timer of
// its own (Look). A beacon frame read in the step right after a timestamp frame (see
// timestamp_frame.h) gets that frame's time as its reception time; every other record
// gets none.
class DecodeSession {
public:
    DecodeSession(DecoderState& state, RecordSink& sink);

    // Opens the capture, following it or not. Its path is watched from here on, so that a
    // file cut short or put in its place ends a following, also one that starts later.
    std::optional<IoError> Open(const std::string& capturePath, bool following);

    // Opens a live stream (a connected socket or a serial device, which the session then
    // owns), followed: each look reads the bytes that have arrived, and the stream's end is
    // a look's ReadEnded. name stands for the stream where a capture's path would
    // (messages). stampArrivals: a beacon frame without a timestamp frame right before it
    // gets the time its closing FEND was read (CaptureReader::LastReadMs) as its reception
    // time; not one that opens with the escape flag set, which a timestamp frame put
    // before it in a recording would take.
    void OpenStream(int descriptor, const std::string& name, bool stampArrivals = false);
    // The stream's descriptor, to wait on for its next bytes; -1 for a capture file.
    int StreamDescriptor() const { return reader_.StreamDescriptor(); }
    // The recording of the stream opened last: every block read, before it is decoded (see
    // CaptureReader::SetBytesReceived); stamped, with a timestamp frame before every beacon
    // frame that got its time from the stream (StampedRecording). A write that fails stops
    // the reading as an abandoning yield does.
    void SetRecording(StampedRecording::Write write, bool stamped);
    // Writes to the recording what it still holds, then the bytes that bring a reader to
    // where a fresh one starts (BytesToStartAfresh): the stream ended where it stands.
    // False when a write failed.
    bool RecordBytesToStartAfresh();
    // Frames that looked like KISS frames (a data frame's or a timestamp frame's type
    // byte), in the stream or capture opened last.
    std::uint64_t KissFramesRead() const { return kissFrames_; }
    // Bytes read from the stream or capture opened last, as they came (the recording's
    // timestamp frames not counted).
    std::uint64_t BytesReceived() const { return bytesReceived_; }
    // The bytes that, read next, would end the frame or skip in progress without a record
    // and leave the reader as a fresh one starts (see CaptureReader::BytesToStartAfresh).
    std::vector<std::uint8_t> BytesToStartAfresh() const
    {
        return reader_.BytesToStartAfresh(BeaconFilter::kBeaconByteCount);
    }

    // Reads steps, decoding every accepted beacon frame into the sink's next record and yielding
    // after every step, until the end of the capture (not following) or of the bytes
    // written so far (following), or until the yield answers Abandon.
    ReadStop ReadAvailable(const YieldToWindow& yieldToWindow);

    // Following: reads what the capture gained since the last look, then checks that the
    // path still names the file being read, as long as it was. A stream that has ended
    // gives ReadEnded; its frame or skip in progress stays held until EndReading.
    FollowState Look(const YieldToWindow& yieldToWindow);
    // What the last look found at the path.
    CaptureChange Change() const { return change_; }

    // Following off: the next end of the file ends the capture.
    void StopFollowing() { reader_.SetFollowing(false); }

    // Following again from where a reading whose end was judged stopped (a Finish that
    // kept the capture open, or a StopFollowing read to the end): the judgement is taken
    // back, the frame or skip open at the end is held again and its step no longer
    // counts, so the records, frames and steps come out as if following had never
    // stopped. False when the capture is closed, its reading failed or did not reach its
    // end; the session is then unchanged.
    bool ResumeFollowing();
    bool Following() const { return reader_.Following(); }
    bool HoldsOpenFrame() const { return reader_.HoldsOpenFrame(); }

    // Lets the sink write the export of the records so far, the capture staying open.
    // An exception from the sink is reported as the reason the export was not written.
    ExportOutcome ExportSoFar(const YieldToWindow& yieldToWindow);

    // Ends the reading: following stops, the rest of the capture is read and its end
    // judged, and the capture is closed (or kept open, to be resumed); the sink is not
    // finished, so that another reading (the next connection of a live link) may go on
    // into it. The result's outcome is Completed, or Abandoned when the yield answered
    // Abandon on the way; an abandoned reading always closes the capture.
    RunResult EndReading(const YieldToWindow& yieldToWindow, AfterFinish after = AfterFinish::Close);

    // EndReading, then the sink finishes its export (unless the reading was abandoned).
    RunResult Finish(const YieldToWindow& yieldToWindow, AfterFinish after = AfterFinish::Close);

    // Ends the reading where it stands, reading nothing more (a request to stop that came in
    // the middle of a read): the capture is closed and the sink finishes its export of the
    // records so far. The outcome is as Finish's.
    RunResult FinishWhereItStands(const YieldToWindow& yieldToWindow);

    // Closes the capture without reading or writing anything more.
    void Close();

    // The result so far: steps, frames, records, losses and read error; outcome and
    // export are the caller's.
    const RunResult& Result() const { return result_; }
    std::uint64_t BytesConsumed() const { return reader_.BytesConsumed(); }
    const std::string& CapturePath() const { return capturePath_; }

private:
    // heard: the reception time of the frame, if it has one.
    void TakeFrame(const StepOutcome& step, std::optional<std::uint64_t> heard);
    // The time a beacon frame just read gets from the stream (see OpenStream); nothing for
    // another step, or a frame that has its time from a timestamp frame.
    std::optional<std::uint64_t> ArrivalTime(const StepOutcome& step, bool heard) const;
    void Opened();

    DecoderState& state_;
    RecordSink& sink_;
    CaptureReader reader_;
    BeaconFilter filter_;
    RunResult result_;
    std::string capturePath_;
    std::optional<CaptureWatch> watch_;
    CaptureChange change_ = CaptureChange::None;
    bool atEnd_ = false;  // the end of the capture was reached (a failed read, or not following)
    StepKind endStep_ = StepKind::EndReached;  // the step that reached it
    bool tableFull_ = false;
    // The time of the timestamp frame read in the last step, waiting for the step after
    // it: a beacon frame read there was heard then; any other step drops it. It outlasts
    // the end of the bytes written so far, so a followed capture split between a
    // timestamp and its beacon gives the beacon its time.
    std::optional<std::uint64_t> pendingReceptionTime_;
    bool stampArrivals_ = false;
    bool escapeAtStepStart_ = false;  // the reader's escape flag when the step in progress began
    std::uint64_t kissFrames_ = 0;
    std::uint64_t bytesReceived_ = 0;
    StampedRecording::Write recordingWrite_;
    std::optional<StampedRecording> stampedRecording_;
};

// What ends a followed capture besides its own changes, for a front-end that can block
// between the looks (the command line).
class FollowStop {
public:
    virtual ~FollowStop() = default;
    // Waits at most the given time for a request to finish; true when one came.
    virtual bool WaitForRequest(std::chrono::milliseconds atMost) = 0;
};

struct FollowPace {
    std::chrono::milliseconds pollInterval{200};
    std::optional<double> idleExitSeconds;  // finish after so long without growth
};

// Why a followed capture stopped being followed.
struct FollowEnd {
    FollowState state = FollowState::Growing;  // Growing: stopped by request or idle time
    CaptureChange change = CaptureChange::None;
};

// Looks at an opened, followed capture again and again, waiting for the stop between the
// looks, until a stop request, the idle time, a change at the path, a failed read or an
// abandoning yield; then finishes it (Finish). A stop request is also taken in the middle
// of a look, which then ends the reading where it stands (FinishWhereItStands). `ended`
// says why it stopped.
RunResult FollowUntilStopped(DecodeSession& session, const YieldToWindow& yieldToWindow, FollowStop& stop,
                             const FollowPace& pace, FollowEnd& ended);

}  // namespace qav1
