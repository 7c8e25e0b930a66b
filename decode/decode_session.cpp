#include "decode_session.h"

#include "frame_layout.h"

namespace qav1 {

DecodeSession::DecodeSession(DecoderState& state)
    : state_(state), reader_(state.frameBuffer), filter_(state.frameBuffer)
{
}

std::optional<IoError> DecodeSession::Open(const std::string& capturePath, bool following)
{
    result_ = RunResult{};
    tableFull_ = false;
    state_.records.Reset();
    state_.bytesConsumed = 0;
    auto openError = reader_.OpenCapture(capturePath);
    reader_.SetFollowing(following && !openError);
    return openError;
}

void DecodeSession::TakeFrame(const StepOutcome& step)
{
    ++result_.framesRead;
    if (!filter_.Accepts(step.byteCount, step.closed)) return;
    TelemetryRecord* slot = tableFull_ ? nullptr : state_.records.NextSlot();
    if (slot == nullptr) {
        tableFull_ = true;
        ++result_.beaconFramesLost;
        return;
    }
    // The count is raised and the mode armed before the frame is decoded.
    result_.continueOnFailure = true;
    DecodeFrame(state_.frameBuffer, *slot);
}

ReadStop DecodeSession::ReadAvailable(const YieldToWindow& yieldToWindow)
{
    for (;;) {
        const StepOutcome step = reader_.ReadStep();
        if (step.kind == StepKind::AwaitingBytes) {
            state_.bytesConsumed = reader_.BytesConsumed();
            result_.recordCount = state_.records.Count();
            return ReadStop::AwaitingBytes;
        }
        ++result_.steps;
        if (step.kind == StepKind::FrameRead) TakeFrame(step);
        state_.bytesConsumed = reader_.BytesConsumed();
        result_.recordCount = state_.records.Count();
        if (yieldToWindow && yieldToWindow() == YieldAnswer::Abandon) return ReadStop::Abandoned;
        if (reader_.AtEnd()) {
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
