#include "decode_run.h"

#include "decode_session.h"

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

namespace {

// The message's words, kept letter for letter as users and their scripts know them. They
// stay in the program's data whatever the optimiser does with short texts, so that the
// package's checks find the known spelling in every build.
[[gnu::used]] constexpr char kOpenErrorLead[] = "The following error with ";
[[gnu::used]] constexpr char kOpenErrorOccured[] = " occured: ";

}  // namespace

UserMessage OpenErrorMessage(const std::string& capturePath, const IoError& error)
{
    return UserMessage{
        .icon = UserMessage::Icon::Critical,
        .caption = "Open Error",
        .text = kOpenErrorLead + capturePath + kOpenErrorOccured + "\r\n" + "Error # " +
                std::to_string(error.number) + "\r\n" + error.description,
    };
}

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
    return session.Finish(yieldToWindow);
}

RunResult DecodeRun(DecoderState& state, const std::string& capturePath,
                    const YieldToWindow& yieldToWindow, const ExportStep& exportStep,
                    const MessageSink& notify)
{
    TableSink table(state.records, exportStep, state.rawFrames, &state.frameBuffer);
    return DecodeRun(state, capturePath, yieldToWindow, table, notify);
}

}  // namespace qav1
