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

ExportOutcome RunExport(const ExportStep& exportStep, const std::string& capturePath,
                        const RecordTable& records)
{
    if (!exportStep) return ExportOutcome{.written = false, .path = {}, .reason = "no export was asked for"};
    try {
        return exportStep(capturePath, records);
    } catch (const std::exception& failure) {
        // The records stay decoded; the failure is reported, never taken for success.
        return ExportOutcome{.written = false, .path = {}, .reason = failure.what()};
    }
}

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

RunResult DecodeRun(DecoderState& state, const std::string& capturePath,
                    const YieldToWindow& yieldToWindow, const ExportStep& exportStep,
                    const MessageSink& notify)
{
    RunInProgress inProgress(state);
    DecodeSession session(state);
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
    result.exportOutcome = RunExport(exportStep, capturePath, state.records);
    result.outcome = RunOutcome::Completed;
    return result;
}

}  // namespace qav1
