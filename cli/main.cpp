// qav1-decode: decodes captures and writes their CSV exports as "File" > "Open" does,
// without a window.

#include "command_line.h"
#include "connect_link.h"
#include "csv_export.h"
#include "decode_run.h"
#include "derived_output_path.h"
#include "descriptor_device.h"
#include "entry_list.h"
#include "export_formats.h"
#include "export_phase_sink.h"
#include "follow_capture.h"
#include "influx_feed.h"
#include "influx_feed_sink.h"
#include "influx_lines.h"
#include "interrupt_requests.h"
#include "json_lines.h"
#include "limits_check_sink.h"
#include "limits_file.h"
#include "limits_report.h"
#include "live_share.h"
#include "progress_bar.h"
#include "quoted_name.h"
#include "qav1_version.h"
#include "render_locale.h"
#include "summary_output.h"
#include "user_message.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qav1;

constexpr int kAllExported = 0;
constexpr int kSomeNotExported = 1;
constexpr int kWrongUsage = 2;
constexpr int kRedValue = 3;  // with --fail-on-limits

// Where the message names the capture, the name is shown as QuotedName shows it.
void PrintMessage(const UserMessage& message, const std::string& capturePath = {})
{
    std::string text = message.text;
    if (const std::string quoted = QuotedName(capturePath); quoted != capturePath) {
        for (std::size_t at = text.find(capturePath); at != std::string::npos; at = text.find(capturePath, at + quoted.size())) {
            text.replace(at, capturePath.size(), quoted);
        }
    }
    PrintError(message.caption + (message.caption.empty() ? "" : ": ") + text);
}

MessageSink MessagesAbout(const std::string& capturePath)
{
    return [capturePath](const UserMessage& message) { PrintMessage(message, capturePath); };
}

// The capture "-" is read from standard input.
std::string ReadPath(const std::string& capture)
{
    return capture == kStandardInput ? std::string("/dev/stdin") : capture;
}

CsvColumns CsvColumnsFor(const CommandLine& command)
{
    return command.receptionTime ? CsvColumns::ReceptionTimeFirst : CsvColumns::Standard;
}

// Each record's line is written as soon as the record is decoded: no table is kept, so
// memory stays the same whatever the capture's size.
// JSON Lines records tell which values are outside the limits, if any are given.
std::unique_ptr<RecordSink> ExportSinkFor(const CommandLine& command, const std::string& capturePath,
                                          const RenderLocale& locale, const LimitsTable* limits,
                                          InfluxWriter* influx)
{
    if (influx != nullptr) return std::make_unique<InfluxFeedSink>(*influx, command.station.value_or(""));
    // The paths' bytes go to the system as they were given, whatever their encoding.
    std::optional<SaveRequest> request;
    if (command.output != "-") request = ExportRequestFor(command.format, capturePath, command.output);
    return MakeExportStreamSink(command.format, std::move(request),
                                ExportSettings{.locale = locale,
                                               .csvColumns = CsvColumnsFor(command),
                                               .limits = limits,
                                               .station = command.station.value_or(""),
                                               .renderThreads = command.renderThreads});
}

std::unique_ptr<ProgressBar> ProgressBarFor(const std::string& capturePath, bool exportOnStandardOutput)
{
    if (!ProgressBarWanted(STDERR_FILENO, exportOnStandardOutput ? STDOUT_FILENO : -1)) return nullptr;
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(capturePath, error);
    if (error || size == 0) return nullptr;
    return std::make_unique<ProgressBar>(STDERR_FILENO, QuotedName(std::filesystem::path(capturePath).filename().string()),
                                         size);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The capture, if any, that the file on descriptor fd (standard output or error) is: a
// shell that appends to a capture (">> c.kss") would have the command write into it.
std::optional<std::string> CaptureOn(int fd, const CommandLine& command)
{
    struct stat stream {};
    if (::fstat(fd, &stream) != 0 || !S_ISREG(stream.st_mode)) return std::nullopt;
    for (const std::string& capture : command.captures) {
        struct stat file {};
        if (::stat(ReadPath(capture).c_str(), &file) == 0 && SameFile(file, stream)) return capture;
    }
    return std::nullopt;
}

// Refuses, before anything is written, a command whose standard output or standard error
// is one of its captures; the refusal goes to the other one, if it may be written.
bool RefusedForACaptureOnStandardStreams(const CommandLine& command)
{
    const std::optional<std::string> onOutput = CaptureOn(STDOUT_FILENO, command);
    const std::optional<std::string> onError = CaptureOn(STDERR_FILENO, command);
    if (!onOutput && !onError) return false;
    const std::string line = "qav1-decode: " + QuotedName(onOutput ? *onOutput : *onError) +
                             ": nothing decoded: standard " + (onOutput ? "output" : "error") +
                             " is the capture itself, which is never written\n";
    if (!onError) {
        WriteFully(STDERR_FILENO, line.data(), line.size());
    } else if (!onOutput && command.output != "-") {
        WriteFully(STDOUT_FILENO, line.data(), line.size());
    }
    return true;
}

// The regular files this command has written an export to, by file identity: a later
// capture whose export would land on one of them must not replace it.
class WrittenExports {
public:
    void Note(const std::string& exportPath, const std::string& capturePath)
    {
        struct stat file {};
        if (::stat(exportPath.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
            captures_[{file.st_dev, file.st_ino}] = capturePath;
        }
    }
    const std::string* EarlierCaptureAt(const std::string& exportPath) const
    {
        struct stat file {};
        if (::stat(exportPath.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return nullptr;
        const auto found = captures_.find({file.st_dev, file.st_ino});
        return found == captures_.end() ? nullptr : &found->second;
    }

private:
    std::map<std::pair<dev_t, ino_t>, std::string> captures_;
};

// Where the export of a capture goes; none for standard output.
std::optional<std::string> ExportPathFor(const CommandLine& command, const std::string& capturePath)
{
    if (command.output == "-" || command.influxUrl) return std::nullopt;
    return ExportRequestFor(command.format, capturePath, command.output).path;
}

// Decodes every record and writes no export: its path already holds the export of an
// earlier capture of this command.
class RefusedExportSink final : public RecordSink {
public:
    RefusedExportSink(std::string path, std::string reason) : path_(std::move(path)), reason_(std::move(reason)) {}
    TelemetryRecord* NextRecord() override { return &record_; }
    void RecordDecoded() override {}
    ExportOutcome Finish(const std::string&, const ExportContext&) override
    {
        return ExportOutcome{.written = false, .path = path_, .reason = reason_};
    }

private:
    std::string path_;
    std::string reason_;
    TelemetryRecord record_;
};

// One line per capture: what was read, what was decoded, where the export went.
std::string Summary(const std::string& capturePath, const RunResult& result)
{
    const std::string capture = QuotedName(capturePath);
    if (result.outcome == RunOutcome::OpenFailed) return capture + ": not decoded: the capture could not be opened";
    std::string line = capture + ": " + std::to_string(result.framesRead) + " frames read, " +
                       std::to_string(result.recordCount) + " beacon frames decoded";
    if (result.beaconFramesLost > 0) {
        line += ", " + std::to_string(result.beaconFramesLost) + " beacon frames not decoded: out of memory";
    }
    if (result.readError) {
        line += ", reading stopped early at byte " + std::to_string(result.bytesRead) + ": " +
                result.readError->description;
    }
    const ExportOutcome& exported = result.exportOutcome;
    const std::string detail = exported.detail.empty() ? "" : " (" + exported.detail + ")";
    if (exported.written) return line + ", export written to " + QuotedName(exported.path) + detail;
    line += ", export not written";
    if (!exported.path.empty()) line += " to " + QuotedName(exported.path);
    return line + ": " + exported.reason + detail;
}

// Asked for reception times, the user hears once of a capture whose beacon frames have
// none: its demodulator or TNC wrote no timestamp frames.
constexpr const char* kNoReceptionTimeNote =
    "no reception time in this capture: no beacon frame comes right after a timestamp frame";

void NoteMissingReceptionTimes(const CommandLine& command, const std::string& capture, const RunResult& result)
{
    if (command.receptionTime && !command.quiet && result.outcome == RunOutcome::Completed &&
        result.recordCount > 0 && result.receptionTimes == 0) {
        PrintError(QuotedName(capture) + ": " + kNoReceptionTimeNote);
    }
}

bool FullySucceeded(const RunResult& result)
{
    return result.outcome == RunOutcome::Completed && !result.readError && result.beaconFramesLost == 0 &&
           result.exportOutcome.written;
}

// Prints a text of whole lines on standard output: 0, or 1 when it could not be written.
int PrintText(std::string text)
{
    if (text.ends_with('\n')) text.pop_back();  // Write ends the last line
    return SummaryOutput(STDOUT_FILENO).Write(text) ? kAllExported : kSomeNotExported;
}

// What the user hears of an export besides the summary: a note on an export written.
void ReportNote(const ExportOutcome& exported)
{
    if (exported.written && !exported.note.empty()) PrintError(QuotedName(exported.path) + ": " + exported.note);
}

// Writes the limits report of a capture after its summary line: false when it could not
// be written.
bool WriteLimitsReport(SummaryOutput& output, const LimitsTable& limits, const LimitsTally& tally,
                       const RunResult& result)
{
    if (result.outcome != RunOutcome::Completed) return true;
    for (const std::string& line : LimitsReportLines(limits, tally, result.recordCount)) {
        if (!output.Write(line)) return false;
    }
    return true;
}

// The exit status a run ends with: kRedValue when asked for and nothing else went wrong.
int StatusWithLimits(const CommandLine& command, int status, bool anyRed)
{
    return status == kAllExported && command.failOnLimits && anyRed ? kRedValue : status;
}

// --follow: one capture, read as it grows, each record's line written as it comes.
int FollowOne(const CommandLine& command, const LimitsTable* limits, InfluxWriter* influx)
{
    InterruptRequests requests(InterruptRequests::Mode::Following);
    std::unique_ptr<LimitsTally> tally = limits ? std::make_unique<LimitsTally>(*limits) : nullptr;
    const std::string& capture = command.captures.front();
    const std::unique_ptr<RecordSink> points =
        influx != nullptr ? std::make_unique<InfluxFeedSink>(*influx, command.station.value_or("")) : nullptr;
    const FollowOptions options{.capturePath = capture,
                                .outputPath = influx != nullptr ? influx->Options().endpoint.shown : *command.output,
                                .exportRequest = command.output == "-" ? std::nullopt
                                                                       : std::optional(ExportRequestFor(
                                                                             command.format, capture, command.output)),
                                .idleExitSeconds = command.idleExitSeconds,
                                .format = command.format,
                                .csvColumns = CsvColumnsFor(command),
                                .pollInterval = std::chrono::milliseconds(200),
                                .limits = limits,
                                .tally = tally.get(),
                                .station = command.station.value_or(""),
                                .sendTo = points.get()};
    const FollowedCapture followed =
        FollowCapture(options, RenderLocale::System(), requests, MessagesAbout(options.capturePath));
    const RunResult& result = followed.result;
    if (result.readError) {
        PrintError("error reading " + QuotedName(options.capturePath) + ": Error # " +
                   std::to_string(result.readError->number) + ": " + result.readError->description);
    }
    NoteMissingReceptionTimes(command, options.capturePath, result);
    SummaryOutput summaryOutput(SummaryDescriptor(command.output == "-", {command.output}));
    std::string summary = Summary(options.capturePath, result);
    if (!followed.endedEarly.empty() && result.exportOutcome.written) {
        summary += " with the " + std::to_string(result.recordCount) + " records decoded before following ended";
    }
    const bool summaryWritten =
        command.quiet ||
        (summaryOutput.Write(summary) && (!tally || WriteLimitsReport(summaryOutput, *limits, *tally, result)));
    return StatusWithLimits(command,
                            FullySucceeded(result) && followed.endedEarly.empty() && summaryWritten ? kAllExported
                                                                                                     : kSomeNotExported,
                            tally && tally->RecordsRed() > 0);
}

// Why a recording was refused, and what the user may do instead: a recording is never
// written over a file unless asked to continue it.
std::string RecordingRefusal(const CommandLine& command, const ConnectResult& result)
{
    std::string words = "recording not started: " + QuotedName(*result.recordingPath) + ": " + result.recordingFailure;
    if (!command.append && result.recordingFailure.find(" already exists ") != std::string::npos) {
        words += "; name a new file, or add --append to continue this recording";
    }
    return words;
}

// --connect: a TNC's live stream, read until a signal, the idle time or (--once) its end.
int ConnectOne(const CommandLine& command, InfluxWriter* influx)
{
    InterruptRequests requests(InterruptRequests::Mode::Following);
    const std::unique_ptr<RecordSink> points =
        influx != nullptr ? std::make_unique<InfluxFeedSink>(*influx, command.station.value_or("")) : nullptr;
    ConnectOptions options{
        .address = *command.connect,
        .format = command.format,
        .csvColumns = CsvColumnsFor(command),
        .exportRequest = command.output == "-" || influx != nullptr
                             ? std::nullopt
                             : std::optional(ExportRequestFor(command.format, {}, command.output)),
        .outputPath = influx != nullptr ? influx->Options().endpoint.shown : *command.output,
        .recordPath = command.record,
        .appendRecording = command.append,
        .idleExitSeconds = command.idleExitSeconds,
        .once = command.once,
        .stampRecording = !command.noStamp,
        .station = command.station.value_or(""),
        .sendTo = points.get(),
        .share = nullptr,
    };
    // --share: each beacon goes to SatNOGS DB from a thread of its own, never holding up the reading.
    std::optional<LiveShare> share;
    if (command.share.share) {
        share.emplace(command.share, [](const std::string& notice) { PrintError(notice); });
        options.share = &share->Sender();
    }
    const LinkAddress shown = ShownAddress(*command.connect);
    // Attempts come every second while the TNC is away: a failed one is told when its
    // reason is new, not again and again.
    std::string lastFailure;
    const auto note = [&command, &shown, &lastFailure](const LinkEvent& event) {
        // The first attempt is told; later ones follow a message that says when they come.
        if (event.phase == LinkPhase::Connecting && event.attempt > 1) return;
        // Ended for no reason of the link's own: a write failed, and its own line says why.
        if (event.phase == LinkPhase::Ended && !event.dropped && event.reason.empty()) return;
        const bool failed = event.phase == LinkPhase::WaitingToRetry && !event.dropped;
        if (failed && event.reason == lastFailure) return;
        lastFailure = failed ? event.reason : std::string();
        const bool error = event.phase == LinkPhase::Ended && !event.dropped && !event.reason.empty();
        if (command.quiet && !error) return;
        PrintError(LinkEventText(shown, event));
    };
    const ConnectResult result = ConnectToTnc(options, RenderLocale::System(), requests, note,
                                              [](const std::string& said) { PrintError(said); });
    bool shareComplete = true;
    std::string shareLine;
    if (share) shareLine = ShareSummary(share->Endpoint(), share->Finish(), shareComplete);
    if (!result.started) {
        // Refused before connecting: the refusal is all there is to say.
        if (!result.recordingFailure.empty()) PrintError(RecordingRefusal(command, result));
        if (!result.exportOutcome.reason.empty()) {
            PrintError("export not started: " + QuotedName(options.outputPath) + ": " + result.exportOutcome.reason);
        }
        return kSomeNotExported;
    }
    if (!result.recordingFailure.empty()) {
        PrintError("recording not complete: " + QuotedName(*result.recordingPath) + ": " + result.recordingFailure);
    }
    if (!result.exportOutcome.written) {
        PrintError("export not complete: " + QuotedName(options.outputPath) + ": " + result.exportOutcome.reason);
    }
    if (command.receptionTime && !command.quiet && result.totals.beaconsDecoded > 0 &&
        result.totals.receptionTimes == 0) {
        PrintError(shown.Text() + ": " + kNoReceptionTimeNote);
    }
    SummaryOutput summaryOutput(SummaryDescriptor(command.output == "-", {command.output, command.record}));
    bool summaryWritten = command.quiet || summaryOutput.Write(ConnectSummary(options.address, result));
    if (share && !command.quiet) summaryWritten = summaryOutput.Write(shareLine) && summaryWritten;
    const bool complete = !result.neverConnected && !result.refused && result.exportOutcome.written &&
                          result.recordingFailure.empty() && shareComplete;
    return complete && summaryWritten ? kAllExported : kSomeNotExported;
}

int DecodeAll(const CommandLine& command, const LimitsTable* limits, InfluxWriter* influx)
{
    if (RefusedForACaptureOnStandardStreams(command)) return kSomeNotExported;
    if (command.connect) return ConnectOne(command, influx);
    if (command.follow) return FollowOne(command, limits, influx);
    const RenderLocale locale = RenderLocale::System();
    // With the export on standard output, the summaries go to standard error.
    SummaryOutput toOutput(STDOUT_FILENO);
    SummaryOutput toError(STDERR_FILENO);
    auto state = std::make_unique<DecoderState>();
    WrittenExports exports;
    const InterruptRequests interrupts(InterruptRequests::Mode::Decoding);

    int status = kAllExported;
    bool anyRed = false;
    for (const std::string& capture : command.captures) {
        const std::unique_ptr<ProgressBar> progress = ProgressBarFor(capture, command.output == "-");
        const YieldToWindow yield = [] { return YieldAnswer::Continue; };
        const std::optional<std::string> exportPath = ExportPathFor(command, capture);
        const std::string* earlier = exportPath ? exports.EarlierCaptureAt(*exportPath) : nullptr;
        const std::unique_ptr<RecordSink> exportSink =
            earlier ? std::make_unique<RefusedExportSink>(
                          *exportPath, QuotedName(*exportPath) + " already holds the export of " + QuotedName(*earlier) +
                                           " from this command; decode each capture on its own with --output to keep both")
                    // Read from standard input, the capture is the file behind it: the
                    // export must not replace that file either.
                    : ExportSinkFor(command, ReadPath(capture), locale, limits, influx);
        ExportPhaseSink phaseSink(*exportSink, progress.get());
        std::optional<LimitsTally> tally;
        std::optional<LimitsCheckSink> checkSink;
        if (limits) checkSink.emplace(phaseSink, tally.emplace(*limits));
        RecordSink& sink = checkSink ? static_cast<RecordSink&>(*checkSink) : phaseSink;
        const RunResult result = DecodeRun(*state, ReadPath(capture), yield, sink);
        if (progress) progress->Clear();
        if (result.openError) PrintMessage(OpenErrorMessage(ReadPath(capture), *result.openError, "\n"), ReadPath(capture));
        if (result.outcome == RunOutcome::Abandoned) break;  // the export is dropped
        if (exportPath && result.exportOutcome.written) exports.Note(*exportPath, capture);

        const std::string shown = QuotedName(capture);
        if (result.readError) {
            PrintError("error reading " + shown + " at byte " + std::to_string(result.bytesRead) + ": Error # " +
                       std::to_string(result.readError->number) + ": " + result.readError->description + "; " +
                       std::to_string(result.recordCount) + " records decoded");
        }
        if (result.outcome == RunOutcome::Completed && !result.exportOutcome.written) {
            PrintError("export of " + shown + " not written: " + result.exportOutcome.reason);
        }
        ReportNote(result.exportOutcome);
        if (NoBeaconFound(result) && !command.quiet) PrintError(shown + ": " + kNoBeaconNote);
        NoteMissingReceptionTimes(command, capture, result);
        SummaryOutput& summaryOutput =
            SummaryDescriptor(command.output == "-", {exportPath}) == STDERR_FILENO ? toError : toOutput;
        if (!command.quiet && !(summaryOutput.Write(Summary(capture, result)) &&
                                (!tally || WriteLimitsReport(summaryOutput, *limits, *tally, result)))) {
            status = kSomeNotExported;
        }
        if (!FullySucceeded(result)) status = kSomeNotExported;
        anyRed = anyRed || (tally && tally->RecordsRed() > 0);
    }
    return StatusWithLimits(command, status, anyRed);
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = ParseCommandLine(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        PrintError(error->message + "\nTry 'qav1-decode --help' for more information.");
        return kWrongUsage;
    }
    const CommandLine& command = std::get<CommandLine>(parsed);
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
        return PrintText(HelpText());
    case CommandLine::Action::ShowVersion:
        return PrintText(std::string("qav1-decode ") + kVersionText + "\n");
    case CommandLine::Action::ListEntries:
        return PrintText(EntryListText());
    case CommandLine::Action::Decode:
        break;
    }
    // A limits file that cannot be used stops the command before any capture is read.
    std::optional<LimitsTable> limits;
    if (command.limitsPath) {
        auto read = ReadLimitsFile(*command.limitsPath);
        if (const auto* error = std::get_if<LimitsFileError>(&read)) {
            PrintError("limits not used: " + error->Text());
            return kWrongUsage;
        }
        limits = std::move(std::get<LimitsTable>(read));
    }
    // Points for InfluxDB: the URL, the token and the queue are checked before any capture
    // is read, and the points left in the queue by an earlier run are sent first.
    std::unique_ptr<InfluxWriter> influx;
    if (command.influxUrl) {
        std::string whyNot;
        influx = StartInfluxWriter(InfluxRequestFor(command), [](const std::string& notice) { PrintError(notice); }, whyNot);
        if (!influx) {
            PrintError("nothing sent to InfluxDB: " + whyNot);
            return kWrongUsage;
        }
    }
    return DecodeAll(command, limits ? &*limits : nullptr, influx.get());
}
