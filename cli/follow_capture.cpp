/*
 * Follows a capture that is still being written and exports its records as they are decoded.
 * FollowCapture builds the export sink or uses sendTo, optionally puts a limits check in front of
 * it, and opens the capture through OpenWhenThere. It then opens the export and hands control to
 * FollowUntilStopped. The end state decides the result: a non-regular file whose writer went away
 * ends as a completed pass, a failed write reports the export's failure, and a changed capture
 * yields a reason that is also sent through notify.
 */
#include "follow_capture.h"

#include "followed_export_sink.h"
#include "limits_check_sink.h"
#include "quoted_name.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace qav1 {
namespace {

std::string EndedBecause(const std::string& capturePath, CaptureChange change)
{
    const char* what = " was replaced by another file or removed";
    // Replaced is the default wording; Shrunk gives "<quoted path> became shorter than the bytes
    // already decoded; following ended".
    if (change == CaptureChange::Shrunk) what = " became shorter than the bytes already decoded";
    if (change == CaptureChange::Rewritten) what = " was cut short and written anew";
    return QuotedName(capturePath) + what + "; following ended";
}

bool IsRegularFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

UserMessage Note(std::string text)
{
    return UserMessage{.icon = UserMessage::Icon::Information, .caption = {}, .text = std::move(text)};
}

// Opens the capture, waiting for it to appear when it is not there yet.
std::optional<IoError> OpenWhenThere(DecodeSession& session, const FollowOptions& options, FollowStop& stop,
                                     const MessageSink& notify)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    bool told = false;
    for (;;) {
        std::optional<IoError> openError = session.Open(options.capturePath, true);
        // Only a missing file (ENOENT) is waited for; success or any other error returns at once.
        if (!openError || openError->number != ENOENT) return openError;
        if (!told && notify) notify(Note(QuotedName(options.capturePath) + " does not exist yet; waiting for it"));
        told = true;
        // Here idle time counts from the first attempt, since no byte can have come yet.
        if (options.idleExitSeconds &&
            Clock::now() - start >= std::chrono::duration<double>(*options.idleExitSeconds)) {
            return openError;
        }
        // A stop request during the wait returns the last ENOENT error, so the caller reports the
        // capture as not opened.
        if (stop.WaitForRequest(options.pollInterval)) return openError;
    }
}

}  // namespace

FollowedCapture FollowCapture(const FollowOptions& options, const RenderLocale& locale, FollowStop& stop,
                              const MessageSink& notify)
{
    auto state = std::make_unique<DecoderState>();
    FollowedExportSink lines(options.format, ExportSettings{.locale = locale,
                                                           .csvColumns = options.csvColumns,
                                                           .limits = options.limits,
                                                           .station = options.station});
    RecordSink& target = options.sendTo != nullptr ? *options.sendTo : lines;
    // Each record is counted against the limits as it comes, before its line is written.
    std::optional<LimitsCheckSink> checked;
    if (options.tally != nullptr) checked.emplace(target, *options.tally);
    // With a tally, the session feeds the limits check built over target rather than target
    // itself.
    DecodeSession session(*state, checked ? static_cast<RecordSink&>(*checked) : target);
    RunResult result;
    result.exportOutcome.path = options.outputPath;
    if (auto openError = OpenWhenThere(session, options, stop, notify)) {
        if (notify) notify(OpenErrorMessage(options.capturePath, *openError, "\n"));
        result.outcome = RunOutcome::OpenFailed;
        return {result, {}};
    }
    std::optional<SaveRequest> request = options.exportRequest;
    if (request) request->growInPlace = true;
    if (options.sendTo == nullptr && !lines.Open(request)) {
        // The capture is already open, so it is closed and its result kept, with the export's
        // failure as the outcome.
        session.Close();
        result = session.Result();
        result.exportOutcome = ExportOutcome{.written = false, .path = options.outputPath, .reason = lines.Failure()};
        return {result, {}};
    }
    const YieldToWindow writeNewLines = [&lines] {
        return lines.Failed() ? YieldAnswer::Abandon : YieldAnswer::Continue;
    };

    // Checked before following starts, because a pseudo-terminal's path can vanish with its
    // writer.
    const bool regularFile = IsRegularFile(options.capturePath);
    FollowEnd ended;
    const FollowPace pace{.pollInterval = options.pollInterval, .idleExitSeconds = options.idleExitSeconds};
    result = FollowUntilStopped(session, writeNewLines, stop, pace, ended);
    // A terminal or device read to its writer's end (the read fails with EIO, or the
    // pseudo-terminal's path goes with it) is a pass that ended, not a capture that failed.
    const bool writerGone = (ended.state == FollowState::ReadEnded && result.readError &&
                             result.readError->number == EIO) ||
                            (ended.state == FollowState::Changed && ended.change == CaptureChange::Replaced);
    // A regular file whose reads fail with EIO, or that is replaced, takes the normal path below;
    // so does a failed export write, which wins over the writer's end.
    if (!regularFile && writerGone && !lines.Failed()) {
        result.readError.reset();
        result.outcome = RunOutcome::Completed;
        if (notify) notify(Note("the writer of " + QuotedName(options.capturePath) + " went away; following ended"));
        return {result, {}};
    }
    // A failed write abandons the reading; the capture is still judged as read so far.
    result.outcome = RunOutcome::Completed;
    if (lines.Failed()) {
        result.exportOutcome = ExportOutcome{.written = false, .path = options.outputPath, .reason = lines.Failure()};
    } else if (ended.state == FollowState::Changed) {
        // The records decoded up to the change are in the export, which says so.
        const std::string why = EndedBecause(options.capturePath, ended.change);
        if (notify) notify(UserMessage{.icon = UserMessage::Icon::Information, .caption = {}, .text = why});
        return {result, why};
    }
    return {result, {}};
}

}  // namespace qav1
