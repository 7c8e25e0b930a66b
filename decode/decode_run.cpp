#include "decode_run.h"

#include "beacon_filter.h"
#include "frame_layout.h"

#include <exception>
#include <string>

namespace qav1 {

namespace {

// Keeps state.runInProgress set from the start of a run to its return, however it returns.
class RunInProgress {
public:
    explicit RunInProgress(DecoderState& state) : state_(state) { state_.runInProgress = true; }
    ~RunInProgress() { state_.runInProgress = false; }
    RunInProgress(const RunInProgress&) = delete;
    RunInProgress& operator=(const RunInProgress&) = delete;

private:
    DecoderState& state_;
};

UserMessage OpenErrorMessage(const std::string& capturePath, const IoError& error)
{
    return UserMessage{
        .icon = UserMessage::Icon::Critical,
        .caption = "Open Error",
        .text = "The following error with " + capturePath + " occured: " + "\r\n" + "Error # " +
                std::to_string(error.number) + "\r\n" + error.description,
    };
}

ExportOutcome RunExport(RecordSink& sink, const std::string& capturePath, const ExportContext& context)
{
    try {
        return sink.Finish(capturePath, context);
    } catch (const std::exception& failure) {
        // The records stay decoded; the failure is reported, never taken for success.
        return ExportOutcome{.written = false, .path = {}, .reason = failure.what()};
    }
}

}  // namespace

RunResult DecodeRun(DecoderState& state, const std::string& capturePath,
                    const YieldToWindow& yieldToWindow, RecordSink& sink, const MessageSink& notify)
{
    RunInProgress inProgress(state);
    RunResult result;
    state.bytesConsumed = 0;

    CaptureReader reader(state.frameBuffer);
    if (auto openError = reader.OpenCapture(capturePath)) {
        if (notify) notify(OpenErrorMessage(capturePath, *openError));
        result.outcome = RunOutcome::OpenFailed;
        return result;
    }

    // A long step (a stretch without FEND, a pipe that is slow to write) lets the window in
    // as well; a "stop" there ends the run as the yield after a step does.
    if (yieldToWindow) {
        reader.SetKeepReading([&yieldToWindow, &state, &reader] {
            state.bytesConsumed = reader.BytesConsumed();
            return yieldToWindow() == YieldAnswer::Continue;
        });
    }
    const BeaconFilter filter(state.frameBuffer);
    bool tableFull = false;
    for (;;) {
        const StepOutcome step = reader.ReadStep();
        ++result.steps;
        if (step.kind == StepKind::FrameRead) {
            ++result.framesRead;
            if (filter.Accepts(step.byteCount, step.closed)) {
                TelemetryRecord* slot = tableFull ? nullptr : sink.NextRecord();
                if (slot == nullptr) {
                    tableFull = true;
                    ++result.beaconFramesLost;
                } else {
                    // The count is raised and the mode armed before the frame is decoded.
                    ++result.recordCount;
                    result.continueOnFailure = true;
                    DecodeFrame(state.frameBuffer, *slot);
                    sink.RecordDecoded();
                }
            }
        }
        state.bytesConsumed = reader.BytesConsumed();
        if (reader.Stopped() || (yieldToWindow && yieldToWindow() == YieldAnswer::Abandon)) {
            reader.CloseCapture();
            result.outcome = RunOutcome::Abandoned;
            return result;
        }
        if (reader.AtEnd()) break;
    }
    result.bytesRead = reader.BytesConsumed();
    reader.CloseCapture();
    result.readError = reader.ReadError();

    const ExportContext context{.readStoppedEarly = result.readError.has_value(), .yieldToWindow = yieldToWindow};
    result.exportOutcome = RunExport(sink, capturePath, context);
    result.outcome = result.exportOutcome.abandoned ? RunOutcome::Abandoned : RunOutcome::Completed;
    return result;
}

RunResult DecodeRun(DecoderState& state, const std::string& capturePath,
                    const YieldToWindow& yieldToWindow, const ExportStep& exportStep,
                    const MessageSink& notify)
{
    TableSink table(state.records, exportStep);
    return DecodeRun(state, capturePath, yieldToWindow, table, notify);
}

}  // namespace qav1
