#include "connect_link.h"

#include "capture_recording.h"
#include "quoted_name.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace qav1 {

namespace {

using Clock = std::chrono::steady_clock;

std::string Counted(std::uint64_t count, const std::string& one, const std::string& many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

ConnectResult ConnectToTnc(const ConnectOptions& options, const RenderLocale& locale, InterruptRequests& requests,
                           const std::function<void(const LinkEvent&)>& note)
{
    ConnectResult result;
    result.exportOutcome.path = options.outputPath;
    auto state = std::make_unique<DecoderState>();

    // The recording is opened first, so that the export can never be written over it.
    CaptureRecording recording;
    if (options.recordPath) {
        result.recordingPath = options.recordPath;
        if (!recording.Open(*options.recordPath)) {
            result.recordingFailure = recording.Failure();
            result.exportOutcome.reason = "nothing was received";
            return result;
        }
    }
    std::optional<SaveRequest> request = options.exportRequest;
    if (request) {
        request->growInPlace = true;
        if (options.recordPath) request->capturePath = *options.recordPath;
    }
    FollowedExportSink lines(locale, options.format, options.csvColumns, nullptr, options.station);
    RecordSink& target = options.sendTo != nullptr ? *options.sendTo : lines;
    if (options.sendTo == nullptr && !lines.Open(request)) {
        if (options.recordPath) recording.Close();
        result.exportOutcome.reason = lines.Failure();
        return result;
    }

    bool everConnected = false;
    LiveLink::Hooks hooks;
    if (options.recordPath) {
        hooks.record = [&recording](std::span<const std::uint8_t> bytes) { return recording.Write(bytes); };
    }
    hooks.changed = [&note, &everConnected](const LinkEvent& event) {
        if (event.phase == LinkPhase::Connected) everConnected = true;
        if (note) note(event);
    };
    LiveLink link(*state, target, options.address, LinkOptions{.once = options.once}, std::move(hooks));
    // A failed write of the export ends the reading; the lines written so far stay.
    const YieldToWindow writeNewLines = [&lines] {
        return lines.Failed() ? YieldAnswer::Abandon : YieldAnswer::Continue;
    };

    const auto idleExit = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options.idleExitSeconds.value_or(0)));
    auto lastGrowth = Clock::now();
    std::uint64_t bytesSeen = 0;
    link.Start();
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
            wait.atMost = std::min(wait.atMost, std::chrono::ceil<std::chrono::milliseconds>(left));
        }
        if (requests.WaitForRequestOr(wait.descriptor, wait.writable, wait.atMost)) break;
        link.Advance(writeNewLines);
    }
    link.Stop(writeNewLines);

    result.totals = link.Totals();
    result.neverConnected = options.once && !everConnected;
    if (lines.Failed()) {
        result.exportOutcome = ExportOutcome{.written = false, .path = options.outputPath, .reason = lines.Failure()};
    } else {
        result.exportOutcome = target.Finish(options.outputPath, ExportContext{});
        result.exportOutcome.path = options.outputPath;
    }
    if (options.recordPath) {
        recording.Close();
        result.recordingFailure = recording.Failure();
        result.bytesRecorded = recording.BytesWritten();
    }
    return result;
}

std::string ConnectSummary(const LinkAddress& address, const ConnectResult& result)
{
    const LinkTotals& totals = result.totals;
    std::string line = address.Text() + ": " + Counted(totals.bytesReceived, "byte", "bytes") + " received, " +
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
    if (!exported.detail.empty()) line += " (" + exported.detail + ")";
    if (result.recordingPath) {
        const std::string recording = QuotedName(*result.recordingPath);
        if (result.recordingFailure.empty()) {
            line += ", recording written to " + recording;
        } else {
            line += ", recording in " + recording + " stopped after " +
                    Counted(result.bytesRecorded, "byte", "bytes") + ": " + result.recordingFailure;
        }
    }
    return line;
}

}  // namespace qav1
