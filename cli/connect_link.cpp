/*
 * Runs one live TNC link and builds its summary line. ConnectToTnc opens the optional recording
 * first, then the export, or takes a caller's sink, optionally wrapped in a share feed. It then
 * starts a LiveLink whose hooks record bytes and track phase changes, and drives it in a loop. The
 * loop waits on the link's descriptor or an interrupt request, bounded by an idle time counted
 * from the last growth in received bytes. After Stop it gathers the totals, the export outcome and
 * the recording's state into a ConnectResult, which ConnectSummary turns into one line with quoted
 * names.
 */
#include "connect_link.h"

#include "capture_recording.h"
#include "quoted_name.h"
#include "share_feed_sink.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {

namespace {

using Clock = std::chrono::steady_clock;

// Joins the count to the singular or plural word: Counted(1, "byte", "bytes") gives "1 byte",
// Counted(0, ...) gives "0 bytes".
std::string Counted(std::uint64_t count, const std::string& one, const std::string& many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The file at `path` is the one standard output writes to (/dev/stdout, or the file the
// shell pointed it at).
bool IsStandardOutput(const std::string& path)
{
    struct stat output {};
    struct stat named {};
    // The same file means the same device and inode; if either fstat or stat fails, the path is
    // treated as not standard output.
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::stat(path.c_str(), &named) == 0 && output.st_dev == named.st_dev &&
           output.st_ino == named.st_ino;
}

}  // namespace

ConnectResult ConnectToTnc(const ConnectOptions& options, const RenderLocale& locale, InterruptRequests& requests,
                           const std::function<void(const LinkEvent&)>& note,
                           const std::function<void(const std::string&)>& say)
{
    ConnectResult result;
    result.exportOutcome.path = options.outputPath;
    auto state = std::make_unique<DecoderState>();

    // The recording is opened first, so that the export can never be written over it.
    // Both are opened before the link is started: a refusal connects to nothing.
    CaptureRecording recording;
    if (options.recordPath) {
        result.recordingPath = options.recordPath;
        // Without an export request the export goes to standard output, so a recording naming that
        // same file would mix both streams; the run is refused before anything is opened.
        if (!options.exportRequest && IsStandardOutput(*options.recordPath)) {
            result.started = false;
            result.recordingFailure = "standard output takes the export; the recording needs a file of its own";
            return result;
        }
        result.recordingAppended = options.appendRecording;
        using Start = CaptureRecording::Start;
        // With append the existing file is continued; otherwise a new file is started.
        if (!recording.Open(*options.recordPath, options.appendRecording ? Start::Continue : Start::NewFile)) {
            result.started = false;
            result.recordingFailure = recording.Failure();
            return result;
        }
    }
    std::optional<SaveRequest> request = options.exportRequest;
    if (request) {
        // The export grows in place while the link runs, not once at the end; with a recording,
        // its path becomes the request's capture path.
        request->growInPlace = true;
        if (options.recordPath) request->capturePath = *options.recordPath;
    }
    FollowedExportSink lines(options.format,
                             ExportSettings{.locale = locale, .csvColumns = options.csvColumns, .station = options.station});
    // When sendTo is given, records go there and lines is never opened; the share feed, if any,
    // wraps whichever sink was chosen.
    RecordSink& written = options.sendTo != nullptr ? *options.sendTo : lines;
    std::optional<ShareFeedSink> shared;
    if (options.share != nullptr) shared.emplace(written, state->frameBuffer, *options.share);
    RecordSink& target = shared ? static_cast<RecordSink&>(*shared) : written;
    // Only the command's own export needs opening; on failure the recording opened above is
    // dropped and the link is never started.
    if (options.sendTo == nullptr && !lines.Open(request)) {
        recording.Drop();
        result.started = false;
        result.exportOutcome.reason = lines.Failure();
        return result;
    }

    bool everConnected = false;
    LiveLink::Hooks hooks;
    if (options.recordPath) {
        // Each received byte goes to the recording through this hook; recording is captured by
        // reference and outlives the link.
        hooks.record = [&recording](std::span<const std::uint8_t> bytes) { return recording.Write(bytes); };
    }
    // Remembers whether any Connected phase was seen (for neverConnected) and any refusal, then
    // forwards the event to note when one was given.
    hooks.changed = [&note, &everConnected, &result](const LinkEvent& event) {
        if (event.phase == LinkPhase::Connected) everConnected = true;
        if (event.refused) result.refused = true;
        if (note) note(event);
    };
    hooks.note = say;
    LinkOptions linkOptions;
    linkOptions.once = options.once;
    linkOptions.stampRecording = options.stampRecording;
    LiveLink link(*state, target, options.address, linkOptions, std::move(hooks));
    // A failed write of the export ends the reading; the lines written so far stay.
    const YieldToWindow writeNewLines = [&lines] {
        // Asked by Advance and Stop between steps, so a failed export write stops the reading at
        // the next step.
        return lines.Failed() ? YieldAnswer::Abandon : YieldAnswer::Continue;
    };

    // Zero when no idle time is set, but it is only used when idleExitSeconds has a value; 2.5
    // seconds becomes 2.5 s in steady_clock ticks.
    const auto idleExit = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options.idleExitSeconds.value_or(0)));
    auto lastGrowth = Clock::now();
    std::uint64_t bytesSeen = 0;
    link.Start();
    // Each pass first checks whether bytesReceived grew and, if so, restarts the idle clock, so
    // idle time counts from the last byte rather than from the start.
    while (link.Phase() != LinkPhase::Ended && !requests.Requested()) {
        const std::uint64_t bytes = link.Totals().bytesReceived;
        if (bytes != bytesSeen) {
            bytesSeen = bytes;
            lastGrowth = Clock::now();
        }
        LinkWait wait = link.NextWait();
        if (options.idleExitSeconds) {
            const auto left = idleExit - (Clock::now() - lastGrowth);
            if (left <= Clock::duration::zero()) break;
            // The wait is cut to what is left of the idle time, rounded up to whole milliseconds
            // so it does not wake just short of the deadline: 1.2 ms left waits 2 ms.
            wait.atMost = std::min(wait.atMost, std::chrono::ceil<std::chrono::milliseconds>(left));
        }
        // True on an interrupt request, before or during the wait; otherwise the link advances
        // whether its descriptor became ready or the wait timed out.
        if (requests.WaitForRequestOr(wait.descriptor, wait.writable, wait.atMost)) break;
        link.Advance(writeNewLines);
    }
    // Stop gets the same yield check as Advance.
    link.Stop(writeNewLines);

    result.totals = link.Totals();
    // Set only with --once, when the one connection never reached the Connected phase.
    result.neverConnected = options.once && !everConnected;
    // A failed write keeps its reason and is not finished; otherwise the target (share feed,
    // sendTo or export) finishes and the user's path is put back on the outcome.
    if (lines.Failed()) {
        result.exportOutcome = ExportOutcome{.written = false, .path = options.outputPath, .reason = lines.Failure()};
    } else {
        result.exportOutcome = target.Finish(options.outputPath, ExportContext{});
        result.exportOutcome.path = options.outputPath;
    }
    // The recording is closed only after the export is finished; its failure text stays empty when
    // every byte went in.
    if (options.recordPath) {
        recording.Close();
        result.recordingFailure = recording.Failure();
        result.bytesRecorded = recording.BytesWritten();
    }
    return result;
}

LinkAddress ShownAddress(const LinkAddress& address)
{
    LinkAddress shown = address;
    shown.host = QuotedName(address.host);
    return shown;
}

std::string ConnectSummary(const LinkAddress& address, const ConnectResult& result)
{
    const LinkTotals& totals = result.totals;
    // Totals of 1 byte and 2 frames read give "1 byte received, 2 frames read"; the export's
    // result and the recording's are appended after the counts.
    std::string line = ShownAddress(address).Text() + ": " + Counted(totals.bytesReceived, "byte", "bytes") +
                       " received, " +
                       Counted(totals.framesRead, "frame", "frames") + " read, " +
                       Counted(totals.beaconsDecoded, "beacon frame", "beacon frames") + " decoded, " +
                       Counted(totals.Reconnections(), "reconnection", "reconnections") + ", " +
                       Counted(totals.framesCutOff, "frame", "frames") + " cut off by a drop";
    const ExportOutcome& exported = result.exportOutcome;
    if (exported.written) {
        line += ", export written to " + QuotedName(exported.path);
    } else {
        line += ", export not written to " + QuotedName(exported.path) + ": " + exported.reason;
    }
    // The detail is added in parentheses whether or not the export was written.
    if (!exported.detail.empty()) line += " (" + exported.detail + ")";
    if (result.recordingPath) {
        const std::string recording = QuotedName(*result.recordingPath);
        if (result.recordingFailure.empty()) {
            line += (result.recordingAppended ? ", recording appended to " : ", recording written to ") + recording;
        } else {
            // A stopped recording reports how many bytes it took in this run, marked appended when
            // an existing file was continued.
            line += ", recording in " + recording + " stopped after " +
                    Counted(result.bytesRecorded, "byte", "bytes") + (result.recordingAppended ? " appended" : "") +
                    ": " + result.recordingFailure;
        }
    }
    return line;
}

}  // namespace qav1
