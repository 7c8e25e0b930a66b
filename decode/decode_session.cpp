#include "decode_session.h"

#include "frame_layout.h"
#include "timestamp_frame.h"

#include <exception>
#include <utility>

namespace qav1 {

DecodeSession::DecodeSession(DecoderState& state, RecordSink& sink)
    : state_(state), sink_(sink), reader_(state.frameBuffer), filter_(state.frameBuffer)
{
}

void DecodeSession::Opened()
{
    result_ = RunResult{};
    tableFull_ = false;
    // A fresh reader for a fresh capture or stream: no timestamp carries over from another one.
    pendingReceptionTime_.reset();
    stampArrivals_ = false;
    escapeAtStepStart_ = false;
    kissFrames_ = 0;
    bytesReceived_ = 0;
    recordingWrite_ = {};
    stampedRecording_.reset();
    reader_.SetBytesReceived([this](std::span<const std::uint8_t> bytes) {
        bytesReceived_ += bytes.size();
        if (stampedRecording_) return stampedRecording_->Received(bytes);
        return !recordingWrite_ || recordingWrite_(bytes);
    });
    atEnd_ = false;
}

std::optional<IoError> DecodeSession::Open(const std::string& capturePath, bool following)
{
    Opened();
    change_ = CaptureChange::None;
    capturePath_ = capturePath;
    auto openError = reader_.OpenCapture(capturePath);
    reader_.SetFollowing(following && !openError);
    watch_.reset();
    if (!openError) watch_.emplace(capturePath);
    return openError;
}

void DecodeSession::OpenStream(int descriptor, const std::string& name, bool stampArrivals)
{
    Opened();
    stampArrivals_ = stampArrivals;
    change_ = CaptureChange::None;
    capturePath_ = name;
    watch_.reset();
    reader_.OpenStream(descriptor);
    reader_.SetFollowing(true);
}

void DecodeSession::SetRecording(StampedRecording::Write write, bool stamped)
{
    recordingWrite_ = std::move(write);
    stampedRecording_.reset();
    if (recordingWrite_ && stamped) stampedRecording_.emplace(recordingWrite_);
}

bool DecodeSession::RecordBytesToStartAfresh()
{
    if (!recordingWrite_) return true;
    if (stampedRecording_ && !stampedRecording_->Flush()) return false;
    const std::vector<std::uint8_t> closing = BytesToStartAfresh();
    return closing.empty() || recordingWrite_(closing);
}

void DecodeSession::TakeFrame(const StepOutcome& step, std::optional<std::uint64_t> heard)
{
    ++result_.framesRead;
    const std::uint8_t type = state_.frameBuffer.At(1);
    if (step.closed && step.byteCount >= 2 && ((type & 0x0F) == 0 || type == kTimestampFrameType)) ++kissFrames_;
    if (!filter_.Accepts(step.byteCount, step.closed)) {
        // The filter never accepts type byte 9, so a timestamp frame is never a beacon.
        pendingReceptionTime_ = TimestampFrameTime(state_.frameBuffer, step.byteCount, step.closed);
        return;
    }
    TelemetryRecord* record = tableFull_ ? nullptr : sink_.NextRecord();
    if (record == nullptr) {
        tableFull_ = true;
        ++result_.beaconFramesLost;
        return;
    }

    // The count is raised before the frame is decoded.
    ++result_.recordCount;
    // The record may hold an earlier record's time: it is always written.
    SetReceptionTime(*record, heard);
    if (heard) ++result_.receptionTimes;
    DecodeFrame(state_.frameBuffer, *record);
    sink_.RecordDecoded();
}

std::optional<std::uint64_t> DecodeSession::ArrivalTime(const StepOutcome& step, bool heard) const
{
    if (step.kind != StepKind::FrameRead || heard || !stampArrivals_ || escapeAtStepStart_ ||
        (stampedRecording_ && !stampedRecording_->HoldsWholeStep()) || !filter_.Accepts(step.byteCount, step.closed)) {
        return std::nullopt;
    }
    return reader_.LastReadMs();
}

ReadStop DecodeSession::ReadAvailable(const YieldToWindow& yieldToWindow)
{
    if (atEnd_) return ReadStop::EndOfCapture;
    // A long step (a stretch without FEND, a pipe that is slow to write) lets the window in
    // as well; a "stop" there ends the reading as the yield after a step does.
    reader_.SetKeepReading(yieldToWindow ? CaptureReader::KeepReading([this, &yieldToWindow] {
        sink_.ReadTo(reader_.BytesConsumed());
        return yieldToWindow() == YieldAnswer::Continue;
    })
                                         : CaptureReader::KeepReading());
    for (;;) {
        const StepOutcome step = reader_.ReadStep();
        if (step.kind == StepKind::AwaitingBytes) {
            sink_.ReadTo(reader_.BytesConsumed());
            return ReadStop::AwaitingBytes;
        }
        ++result_.steps;
        // A timestamp applies to the very next step only, whatever that step reads.
        const std::optional<std::uint64_t> heard = std::exchange(pendingReceptionTime_, std::nullopt);
        // The step's bytes are recorded before its frame is decoded: nothing is decoded
        // that was not recorded.
        const std::optional<std::uint64_t> arrived = ArrivalTime(step, heard.has_value());
        if (stampedRecording_ && !stampedRecording_->StepEnded(reader_.BytesConsumed(), arrived)) {
            return ReadStop::Abandoned;
        }
        if (step.kind == StepKind::FrameRead) TakeFrame(step, heard ? heard : arrived);
        escapeAtStepStart_ = reader_.EscapeFlag();
        sink_.ReadTo(reader_.BytesConsumed());
        if (reader_.Stopped() || (yieldToWindow && yieldToWindow() == YieldAnswer::Abandon)) {
            return ReadStop::Abandoned;
        }
        if (reader_.AtEnd()) {
            atEnd_ = true;
            endStep_ = step.kind;
            result_.bytesRead = reader_.BytesConsumed();
            result_.readError = reader_.ReadError();
            return ReadStop::EndOfCapture;
        }
    }
}

FollowState DecodeSession::Look(const YieldToWindow& yieldToWindow)
{
    // Before reading on: bytes read from a file that was written anew meanwhile would not
    // belong to the capture decoded so far.
    change_ = watch_ ? watch_->Check(reader_.BytesConsumed()) : CaptureChange::None;
    if (change_ != CaptureChange::None) return FollowState::Changed;
    const ReadStop read = ReadAvailable(yieldToWindow);
    if (read == ReadStop::Abandoned) return FollowState::Abandoned;
    // Only a failed read, or a stream's end, ends a followed capture by itself.
    if (read == ReadStop::EndOfCapture || reader_.StreamEnded()) return FollowState::ReadEnded;
    change_ = watch_ ? watch_->Check(reader_.BytesConsumed()) : CaptureChange::None;
    return change_ == CaptureChange::None ? FollowState::Growing : FollowState::Changed;
}

ExportOutcome DecodeSession::ExportSoFar(const YieldToWindow& yieldToWindow)
{
    const ExportContext context{.readStoppedEarly = result_.readError.has_value(), .yieldToWindow = yieldToWindow};
    try {
        return sink_.Finish(capturePath_, context);
    } catch (const std::exception& failure) {
        // The records stay decoded; the failure is reported, never taken for success.
        return ExportOutcome{.written = false, .path = {}, .reason = failure.what()};
    }
}

bool DecodeSession::ResumeFollowing()
{
    if (!atEnd_ || result_.readError || !reader_.ResumeFollowing()) return false;
    atEnd_ = false;
    --result_.steps;
    if (endStep_ == StepKind::FrameRead) --result_.framesRead;
    return true;
}

RunResult DecodeSession::EndReading(const YieldToWindow& yieldToWindow, AfterFinish after)
{
    StopFollowing();
    const ReadStop read = ReadAvailable(yieldToWindow);
    if (after == AfterFinish::Close || read == ReadStop::Abandoned) Close();
    RunResult result = result_;
    result.outcome = read == ReadStop::Abandoned ? RunOutcome::Abandoned : RunOutcome::Completed;
    return result;
}

RunResult DecodeSession::Finish(const YieldToWindow& yieldToWindow, AfterFinish after)
{
    RunResult result = EndReading(yieldToWindow, after);
    if (result.outcome == RunOutcome::Abandoned) return result;
    result.exportOutcome = ExportSoFar(yieldToWindow);
    result.outcome = result.exportOutcome.abandoned ? RunOutcome::Abandoned : RunOutcome::Completed;
    return result;
}

RunResult DecodeSession::FinishWhereItStands(const YieldToWindow& yieldToWindow)
{
    StopFollowing();
    result_.bytesRead = reader_.BytesConsumed();
    result_.readError = reader_.ReadError();
    Close();
    RunResult result = result_;
    result.exportOutcome = ExportSoFar(yieldToWindow);
    result.outcome = result.exportOutcome.abandoned ? RunOutcome::Abandoned : RunOutcome::Completed;
    return result;
}

void DecodeSession::Close()
{
    // What the recording still holds was received: it is written, whatever follows.
    if (stampedRecording_) stampedRecording_->Flush();
    reader_.CloseCapture();
    watch_.reset();
}

RunResult FollowUntilStopped(DecodeSession& session, const YieldToWindow& yieldToWindow, FollowStop& stop,
                             const FollowPace& pace, FollowEnd& ended)
{
    using Clock = std::chrono::steady_clock;
    auto lastGrowth = Clock::now();
    std::uint64_t bytesSeen = session.BytesConsumed();
    ended = FollowEnd{};
    // A request that comes while a look reads (a device that never runs dry, a large
    // file) ends the look at once, and the reading where it stands.
    bool stoppedInALook = false;
    const YieldToWindow looking = [&] {
        if (stop.WaitForRequest(std::chrono::milliseconds(0))) {
            stoppedInALook = true;
            return YieldAnswer::Abandon;
        }
        return yieldToWindow ? yieldToWindow() : YieldAnswer::Continue;
    };
    for (;;) {
        ended.state = session.Look(looking);
        ended.change = session.Change();
        if (stoppedInALook) {
            ended = FollowEnd{};
            return session.FinishWhereItStands(yieldToWindow);
        }
        if (ended.state != FollowState::Growing) break;
        if (session.BytesConsumed() != bytesSeen) {
            bytesSeen = session.BytesConsumed();
            lastGrowth = Clock::now();
        }
        if (pace.idleExitSeconds &&
            Clock::now() - lastGrowth >= std::chrono::duration<double>(*pace.idleExitSeconds)) {
            break;
        }
        if (stop.WaitForRequest(pace.pollInterval)) break;
    }
    if (ended.state == FollowState::Abandoned) {
        session.Close();
        RunResult result = session.Result();
        result.outcome = RunOutcome::Abandoned;
        return result;
    }
    // What a file cut short or written anew holds after the bytes read is not the rest of
    // the capture read so far (a replaced file is still read to its end, through the
    // descriptor open on it).
    if (ended.change == CaptureChange::Shrunk || ended.change == CaptureChange::Rewritten) {
        return session.FinishWhereItStands(yieldToWindow);
    }
    return session.Finish(yieldToWindow);
}

}  // namespace qav1
