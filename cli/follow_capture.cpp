#include "follow_capture.h"

#include "csv_export.h"
#include "followed_export_sink.h"
#include "json_lines.h"

#include <memory>

namespace qav1 {
namespace {

std::string EndedBecause(const std::string& capturePath, CaptureChange change)
{
    return capturePath +
           (change == CaptureChange::Shrunk ? " became shorter than the bytes already decoded"
                                            : " was replaced by another file or removed") +
           "; following ended";
}

}  // namespace

RunResult FollowCapture(const FollowOptions& options, const RenderLocale& locale, FollowStop& stop,
                        const MessageSink& notify)
{
    auto state = std::make_unique<DecoderState>();
    FollowedExportSink lines(locale,
                             options.jsonLines ? FollowedExportSink::Format::JsonLines : FollowedExportSink::Format::Csv,
                             options.csvColumns);
    DecodeSession session(*state, lines);
    RunResult result;
    result.exportOutcome.path = options.outputPath;
    if (auto openError = session.Open(options.capturePath, true)) {
        if (notify) notify(OpenErrorMessage(options.capturePath, *openError));
        result.outcome = RunOutcome::OpenFailed;
        return result;
    }
    std::optional<SaveRequest> request;
    if (options.outputPath != "-") {
        request = options.jsonLines ? JsonLinesExportRequest(options.capturePath, options.outputPath)
                                    : CsvExportRequest(options.capturePath, options.outputPath);
        request->growInPlace = true;
    }
    if (!lines.Open(request)) {
        session.Close();
        result = session.Result();
        result.exportOutcome = ExportOutcome{.written = false, .path = options.outputPath, .reason = lines.Failure()};
        return result;
    }
    const YieldToWindow writeNewLines = [&lines] {
        return lines.Failed() ? YieldAnswer::Abandon : YieldAnswer::Continue;
    };

    FollowEnd ended;
    const FollowPace pace{.pollInterval = options.pollInterval, .idleExitSeconds = options.idleExitSeconds};
    result = FollowUntilStopped(session, writeNewLines, stop, pace, ended);
    // A failed write abandons the reading; the capture is still judged as read so far.
    result.outcome = RunOutcome::Completed;
    if (lines.Failed()) {
        result.exportOutcome = ExportOutcome{.written = false, .path = options.outputPath, .reason = lines.Failure()};
    } else if (ended.state == FollowState::Changed) {
        const std::string why = EndedBecause(options.capturePath, ended.change);
        if (notify) notify(UserMessage{.icon = UserMessage::Icon::Information, .caption = {}, .text = why});
        result.exportOutcome = ExportOutcome{.written = false, .path = options.outputPath, .reason = why};
    }
    return result;
}

}  // namespace qav1
