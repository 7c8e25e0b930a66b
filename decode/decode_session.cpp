#include "decode_session.h"

#include "frame_layout.h"
#include "timestamp_frame.h"

#include <utility>

namespace qav1 {

DecodeSession::DecodeSession(DecoderState& state, RecordSink& sink)
    : state_(state), sink_(sink), reader_(state.frameBuffer), filter_(state.frameBuffer)
{
}

std::optional<IoError> DecodeSession::Open(const std::string& capturePath, bool following)
{
    result_ = RunResult{};
    tableFull_ = false;
    pendingReceptionTime_.reset();
    state_.bytesConsumed = 0;
    auto openError = reader_.OpenCapture(capturePath);
    reader_.SetFollowing(following && !openError);
    return openError;
}

void DecodeSession::TakeFrame(const StepOutcome& step, std::optional<std::uint64_t> heard)
{
    ++result_.framesRead;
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
    // The count is raised and the mode armed before the frame is decoded.
    ++result_.recordCount;
    result_.continueOnFailure = true;
    // The record may hold an earlier record's time: it is always written.
    SetReceptionTime(*record, heard);
    if (heard) ++result_.receptionTimes;
    DecodeFrame(state_.frameBuffer, *record);
    sink_.RecordDecoded();
}

ReadStop DecodeSession::ReadAvailable(const YieldToWindow& yieldToWindow)
{
    // A long step (a stretch without FEND, a pipe that is slow to write) lets the window in
    // as well; a "stop" there ends the reading as the yield after a step does.
    reader_.SetKeepReading(yieldToWindow ? CaptureReader::KeepReading([this, &yieldToWindow] {
        state_.bytesConsumed = reader_.BytesConsumed();
        return yieldToWindow() == YieldAnswer::Continue;
    })
                                         : CaptureReader::KeepReading());
    for (;;) {
        const StepOutcome step = reader_.ReadStep();
        if (step.kind == StepKind::AwaitingBytes) {
            state_.bytesConsumed = reader_.BytesConsumed();
            return ReadStop::AwaitingBytes;
        }
        ++result_.steps;
        // A timestamp applies to the very next step only, whatever that step reads.
        const std::optional<std::uint64_t> heard = std::exchange(pendingReceptionTime_, std::nullopt);
        if (step.kind == StepKind::FrameRead) TakeFrame(step, heard);
        state_.bytesConsumed = reader_.BytesConsumed();
        if (reader_.Stopped() || (yieldToWindow && yieldToWindow() == YieldAnswer::Abandon)) {
            return ReadStop::Abandoned;
        }
        if (reader_.AtEnd()) {
            result_.bytesRead = reader_.BytesConsumed();
            result_.readError = reader_.ReadError();
            return ReadStop::EndOfCapture;
        }
    }
}

void DecodeSession::Close()
{
    reader_.CloseCapture();
}

}  // namespace qav1
