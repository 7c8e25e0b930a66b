/*
 * Runs one decode of a capture file from open to finish, either into a given sink or into a table
 * sink built over the state's records and frame buffer.
 */
#include "decode_run.h"

#include "decode_session.h"

#include <string>
#include <utility>

namespace qav1 {

bool NoBeaconFound(const RunResult& result)
{
    // Reported only when a run completed without a read error, yet stored no record and lost no
    // beacon frame.
    return result.outcome == RunOutcome::Completed && result.recordCount == 0 && result.beaconFramesLost == 0 &&
           !result.readError;
}

RunResult DecodeRun(DecoderState& state, const std::string& capturePath,
                    const YieldToWindow& yieldToWindow, RecordSink& sink)
{
    DecodeSession session(state, sink);
    if (auto openError = session.Open(capturePath, false)) {
        // A failed open returns at once, with the other result fields left at their defaults.
        RunResult result;
        result.outcome = RunOutcome::OpenFailed;
        result.openError = std::move(openError);
        return result;
    }
    return session.Finish(yieldToWindow);
}

RunResult DecodeRun(DecoderState& state, const std::string& capturePath,
                    const YieldToWindow& yieldToWindow, const ExportStep& exportStep,
                    RawFrameStore* rawFrames)
{
    TableSink table(state.records, exportStep, rawFrames, &state.frameBuffer);
    return DecodeRun(state, capturePath, yieldToWindow, table);
}

}  // namespace qav1
