#include "decode_run.h"

#include "decode_session.h"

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

}  // namespace

UserMessage OpenErrorMessage(const std::string& capturePath, const IoError& error)
{
    return UserMessage{
        .icon = UserMessage::Icon::Critical,
        .caption = "Open Error",
        .text = "The following error with " + capturePath + " occured: " + "\r\n" + "Error # " +
                std::to_string(error.number) + "\r\n" + error.description,
    };
}

namespace {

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
    DecodeSession session(state, sink);
    if (auto openError = session.Open(capturePath, false)) {
        if (notify) notify(OpenErrorMessage(capturePath, *openError));
        RunResult result;
        result.outcome = RunOutcome::OpenFailed;
        return result;
    }
    const ReadStop stop = session.ReadAvailable(yieldToWindow);
    session.Close();
    RunResult result = session.Result();
    if (stop == ReadStop::Abandoned) {
        result.outcome = RunOutcome::Abandoned;
        return result;
    }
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
