// qav1-archive: keeps every pass in one archive (an SQLite file or a PostgreSQL database),
// each beacon once, and exports it as qav1-decode exports a capture.

#include "archive_command_line.h"
#include "archive_copy.h"
#include "archive_export.h"
#include "archive_export_target.h"
#include "archive_file.h"
#include "archive_import.h"
#include "archive_info_text.h"
#include "archive_summary.h"
#include "csv_export.h"
#include "descriptor_device.h"
#include "derived_output_path.h"
#include "influx_feed.h"
#include "influx_feed_sink.h"
#include "influx_lines.h"
#include "interrupt_requests.h"
#include "json_lines.h"
#include "network_commands.h"
#include "pg_db.h"
#include "progress_bar.h"
#include "quoted_name.h"
#include "qav1_version.h"
#include "render_locale.h"
#include "summary_output.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qav1;

constexpr int kAllDone = 0;
constexpr int kSomeNotDone = 1;
constexpr int kWrongUsage = 2;
constexpr const char* kProgram = "qav1-archive";

// A capture that was read through but held no beacon frame is most likely not a capture
// of the satellite's beacon at all; the user hears of it, the exit status does not change.
constexpr const char* kNoBeaconNote = "no beacon frames found: is this a capture of the satellite's beacon?";

void PrintError(const std::string& text) { qav1::PrintError(text, kProgram); }

// A file name as the command shows it: one with control characters quoted, so that it can
// neither break a line nor drive the terminal.
std::string Shown(const std::string& name) { return QuotedName(name); }

// An archive as messages name it: a server's connection without its password.
std::string ShownArchive(const std::string& archive) { return QuotedName(ShownArchiveName(archive)); }

// A progress bar on a terminal, for a label; none elsewhere.
std::unique_ptr<ProgressBar> ProgressBarFor(const std::string& label)
{
    if (isatty(STDERR_FILENO) == 0) return nullptr;
    return std::make_unique<ProgressBar>(STDERR_FILENO, std::filesystem::path(label).filename().string(), 0);
}

// Feeds a progress bar with a phase of its own, begun again whenever the total changes.
std::function<void(std::uint64_t, std::uint64_t)> ProgressHook(ProgressBar* progress, std::string phase)
{
    if (progress == nullptr) return {};
    return [progress, phase = std::move(phase), total = std::optional<std::uint64_t>()](std::uint64_t done,
                                                                                      std::uint64_t of) mutable {
        if (total != of) {
            total = of;
            progress->BeginPhase(phase, of);
        }
        progress->Update(done);
    };
}

std::string ImportSummary(const std::string& source, const ImportReport& report)
{
    std::string line = Shown(source) + ": " + std::string(SourceKindName(report.kind)) + ", " + std::to_string(report.frames) +
                       " frames, " + std::to_string(report.beacons) + " beacons, " +
                       std::to_string(report.newBeacons) + " new, " + std::to_string(report.AlreadyThere()) +
                       " already there, " + std::to_string(report.newReceptions) + " new receptions";
    if (report.linesNotUnderstood > 0) {
        line += ", " + std::to_string(report.linesNotUnderstood) + " lines not understood";
    }
    if (report.timesNotTaken > 0) {
        line += ", " + std::to_string(report.timesNotTaken) +
                (report.timesNotTaken == 1 ? " reception time" : " reception times") + " after 9999 not taken";
    }
    return line;
}

// Notes on what an import found odd; the exit status does not change.
void PrintImportNotes(const std::string& name, const ImportReport& report)
{
    const std::string source = Shown(name);
    if (report.linesNotUnderstood > 0) {
        PrintError(source + ": " + std::to_string(report.linesNotUnderstood) +
                   " lines are not frame lines \"YYYY-MM-DD HH:MM:SS|HEX\" and were skipped; the first is line " +
                   std::to_string(report.firstLineNotUnderstood));
    }
    if (report.kind == SourceKind::SatnogsDataFile && !report.timeFromName) {
        PrintError(source + ": the name is not data_<observation>_<YYYY-MM-DDTHH-MM-SS>: the frame has no reception time");
    }
    if (report.kind == SourceKind::KissCapture && report.beacons == 0) PrintError(source + ": " + kNoBeaconNote);
}

// A lock held for long by another program is named; the command goes on waiting for it.
ArchiveFile::LongWaitNote LongWaitNoteFor(const std::string& path)
{
    return [path](const std::string& holder) {
        PrintError(ShownArchive(path) + ": still waiting for " + holder +
                   ", which has held the archive's lock for more than a minute; Ctrl+C stops the wait and "
                   "leaves the archive as it was");
    };
}

int ImportAll(const ArchiveCommand& command)
{
    auto opened = ArchiveFile::Open(command.archive, ArchiveFile::Use::Write, LongWaitNoteFor(command.archive));
    if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) {
        PrintError(ShownArchive(command.archive) + ": nothing imported: " + refusal->reason);
        return kSomeNotDone;
    }
    ArchiveFile& archive = *std::get<std::unique_ptr<ArchiveFile>>(opened);
    // A signal ends the command at once, as it ends qav1-decode: the source being imported
    // is then rolled back from the journal by the archive's next user, as after a kill.
    const InterruptRequests interrupts(InterruptRequests::Mode::Decoding);
    SummaryOutput summaryOutput(STDOUT_FILENO, kProgram);

    int status = kAllDone;
    for (std::size_t i = 0; i < command.sources.size(); ++i) {
        const std::string& source = command.sources[i];
        const std::unique_ptr<ProgressBar> progress = ProgressBarFor(source);
        const ImportHooks hooks{.keepGoing = {}, .progress = ProgressHook(progress.get(), "importing")};
        const ImportReport report = ImportSource(archive, source, hooks, command.station);
        if (progress) progress->Clear();
        switch (report.outcome) {
        case ImportReport::Outcome::Imported:
            if (!command.quiet) {
                PrintImportNotes(source, report);
                if (!summaryOutput.Write(ImportSummary(source, report))) status = kSomeNotDone;
            }
            continue;
        case ImportReport::Outcome::SourceNotRead:
            PrintError(Shown(source) + ": not imported: " + report.reason);
            status = kSomeNotDone;
            continue;
        case ImportReport::Outcome::Interrupted:
        case ImportReport::Outcome::ArchiveRefused:
        case ImportReport::Outcome::ArchiveFailed: break;
        }
        PrintError(Shown(source) + ": not imported into " + ShownArchive(command.archive) + ": " + report.reason);
        if (i + 1 < command.sources.size()) {
            PrintError(std::to_string(command.sources.size() - i - 1) + " more sources not imported");
        }
        return kSomeNotDone;
    }
    return status;
}

std::unique_ptr<RecordSink> ExportSinkFor(const ArchiveCommand& command, InfluxWriter* influx)
{
    if (influx != nullptr) return std::make_unique<InfluxFeedSink>(*influx, std::string());
    // The archive stands where a capture stands for qav1-decode: the export is named after
    // it and never replaces it, nor any file but an earlier export.
    std::optional<SaveRequest> request;
    if (command.output != "-") request = ArchiveExportRequest(command.archive, command.output, command.format);
    // JSON Lines hold each record's reception time in every export; CSV on request.
    return MakeExportStreamSink(
        command.format, std::move(request),
        ExportSettings{.locale = RenderLocale::System(),
                       .csvColumns = command.receptionTime ? CsvColumns::ReceptionTimeFirst : CsvColumns::Standard,
                       .renderThreads = command.renderThreads});
}

int ExportOne(const ArchiveCommand& command)
{
    // An export goes next to its archive by default; a database on a server has no folder.
    if (IsServerArchiveName(command.archive) && !command.output && !command.influxUrl) {
        PrintError(ShownArchive(command.archive) +
                   ": not exported: an archive on a server has no folder for its export: name the file with "
                   "--output FILE, or - for standard output");
        return kWrongUsage;
    }
    auto opened = ArchiveFile::Open(command.archive, ArchiveFile::Use::Read, LongWaitNoteFor(command.archive));
    if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) {
        PrintError(ShownArchive(command.archive) + ": not exported: " + refusal->reason);
        return kSomeNotDone;
    }
    ArchiveFile& archive = *std::get<std::unique_ptr<ArchiveFile>>(opened);
    // A signal removes the export's temporary file and ends the command.
    const InterruptRequests interrupts(InterruptRequests::Mode::Decoding);
    const std::unique_ptr<ProgressBar> progress =
        ProgressBarFor(IsServerArchiveName(command.archive) ? "archive" : command.archive);
    // --influx-url: the archive's points go to InfluxDB, waiting next to the archive.
    std::unique_ptr<InfluxWriter> influx;
    if (command.influxUrl) {
        std::string whyNot;
        const InfluxRequest request{
            .url = *command.influxUrl,
            .tokenFile = command.influxTokenFile,
            .queuePath = command.influxQueue.value_or(DerivedOutputPath(command.archive, std::string(".influx-queue"))),
            .queueMiB = std::nullopt,
            .waitSeconds = std::nullopt,
            .live = false};
        influx = StartInfluxWriter(request, [](const std::string& notice) { PrintError(notice); }, whyNot);
        if (!influx) {
            PrintError(ShownArchive(command.archive) + ": nothing sent to InfluxDB: " + whyNot);
            return kWrongUsage;
        }
    }
    const std::unique_ptr<RecordSink> sink = ExportSinkFor(command, influx.get());
    const ArchiveExportHooks hooks{.keepGoing = {}, .progress = ProgressHook(progress.get(), "exporting")};
    const ArchiveExportResult result = ExportArchive(archive, command.range, *sink, hooks);
    if (progress) progress->Clear();
    if (result.outcome == ArchiveExportResult::Outcome::ArchiveNotRead) {
        PrintError(ShownArchive(command.archive) + ": not exported: " + result.exported.reason);
        return kSomeNotDone;
    }
    std::string line = ShownArchive(command.archive) + ": " + std::to_string(result.records) + " records";
    const std::string detail = result.exported.detail.empty() ? "" : " (" + result.exported.detail + ")";
    if (result.exported.written) {
        line += ", export written to " + Shown(result.exported.path) + detail;
    } else {
        PrintError("export of " + ShownArchive(command.archive) + " not written: " + result.exported.reason);
        line += ", export not written";
        if (!result.exported.path.empty()) line += " to " + Shown(result.exported.path);
        line += ": " + result.exported.reason + detail;
    }
    SummaryOutput summaryOutput(command.output == "-" ? STDERR_FILENO : STDOUT_FILENO, kProgram);
    const bool summaryWritten = command.quiet || summaryOutput.Write(line);
    return result.exported.written && summaryWritten ? kAllDone : kSomeNotDone;
}

// Prints a text of whole lines on standard output: 0, or 1 when it could not be written.
int PrintText(std::string text)
{
    if (text.ends_with('\n')) text.pop_back();  // Write ends the last line
    return SummaryOutput(STDOUT_FILENO, kProgram).Write(text) ? kAllDone : kSomeNotDone;
}

int Info(const ArchiveCommand& command)
{
    auto opened = ArchiveFile::Open(command.archive, ArchiveFile::Use::Read, LongWaitNoteFor(command.archive));
    if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) {
        PrintError(ShownArchive(command.archive) + ": " + refusal->reason);
        return kSomeNotDone;
    }
    ArchiveFile& archive = *std::get<std::unique_ptr<ArchiveFile>>(opened);
    try {
        return PrintText(ArchiveInfoText(ShownArchive(command.archive), ReadArchiveSummary(archive)));
    } catch (const std::exception& failure) {
        PrintError(ShownArchive(command.archive) + ": " + failure.what());
        return kSomeNotDone;
    }
}

bool SameFile(const struct stat& a, const struct stat& b);

int Copy(const ArchiveCommand& command)
{
    // One file under two names would wait for its own lock.
    struct stat fromFile {};
    struct stat toFile {};
    if (::stat(command.archive.c_str(), &fromFile) == 0 && ::stat(command.copyTo.c_str(), &toFile) == 0 &&
        SameFile(fromFile, toFile)) {
        PrintError(ShownArchive(command.copyTo) + ": nothing copied: it is the archive copied from");
        return kSomeNotDone;
    }
    auto from = ArchiveFile::Open(command.archive, ArchiveFile::Use::Read, LongWaitNoteFor(command.archive));
    if (const auto* refusal = std::get_if<ArchiveRefusal>(&from)) {
        PrintError(ShownArchive(command.archive) + ": nothing copied: " + refusal->reason);
        return kSomeNotDone;
    }
    auto to = ArchiveFile::Open(command.copyTo, ArchiveFile::Use::Write, LongWaitNoteFor(command.copyTo));
    if (const auto* refusal = std::get_if<ArchiveRefusal>(&to)) {
        PrintError(ShownArchive(command.copyTo) + ": nothing copied: " + refusal->reason);
        return kSomeNotDone;
    }
    try {
        const auto copied = CopyArchive(*std::get<std::unique_ptr<ArchiveFile>>(from),
                                        *std::get<std::unique_ptr<ArchiveFile>>(to));
        if (const auto* refusal = std::get_if<std::string>(&copied)) {
            PrintError(ShownArchive(command.copyTo) + ": nothing copied: " + *refusal);
            return kSomeNotDone;
        }
        const CopiedArchive& done = std::get<CopiedArchive>(copied);
        if (command.quiet) return kAllDone;
        const auto counted = [](std::uint64_t n, const std::string& one) {
            return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
        };
        return PrintText(ShownArchive(command.archive) + " copied to " + ShownArchive(command.copyTo) + ": " +
                         counted(done.beacons, "beacon") + ", " + counted(done.receptions, "reception") + ", " +
                         counted(done.sources, "source") + ", " + counted(done.rows, "row") + "\n");
    } catch (const std::exception& failure) {
        PrintError(ShownArchive(command.copyTo) + ": nothing copied: " + failure.what());
        return kSomeNotDone;
    }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The archive or source, if any, that the file on descriptor fd (standard output or error)
// is: a shell that appends to one (">> passes.sqlite") would have the command write into it.
std::optional<std::string> OwnFileOn(int fd, const ArchiveCommand& command)
{
    struct stat stream {};
    if (::fstat(fd, &stream) != 0 || !S_ISREG(stream.st_mode)) return std::nullopt;
    std::vector<std::string> files = command.sources;
    files.push_back(command.archive);
    for (const std::string& name : files) {
        struct stat file {};
        if (::stat(name.c_str(), &file) == 0 && SameFile(file, stream)) return name;
    }
    return std::nullopt;
}

// Refuses, before anything is read or written, a command whose standard output or standard
// error is its archive or one of its sources; the refusal goes to the other one, if it may
// be written.
bool RefusedForAnOwnFileOnStandardStreams(const ArchiveCommand& command)
{
    if (command.action != ArchiveCommand::Action::Import && command.action != ArchiveCommand::Action::Export &&
        command.action != ArchiveCommand::Action::Info) {
        return false;
    }
    const std::optional<std::string> onOutput = OwnFileOn(STDOUT_FILENO, command);
    const std::optional<std::string> onError = OwnFileOn(STDERR_FILENO, command);
    if (!onOutput && !onError) return false;
    const std::string& name = onOutput ? *onOutput : *onError;
    const std::string line = std::string(kProgram) + ": " + Shown(name) + ": nothing done: standard " +
                             (onOutput ? "output" : "error") + " is the " +
                             (name == command.archive ? "archive" : "source") + " itself, which is never written\n";
    if (!onError) {
        WriteFully(STDERR_FILENO, line.data(), line.size());
    } else if (!onOutput && command.output != "-") {
        WriteFully(STDOUT_FILENO, line.data(), line.size());
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = ParseArchiveCommand(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        PrintError(error->message + "\nTry 'qav1-archive --help' for more information.");
        return kWrongUsage;
    }
    const ArchiveCommand& command = std::get<ArchiveCommand>(parsed);
    if (RefusedForAnOwnFileOnStandardStreams(command)) return kSomeNotDone;
    switch (command.action) {
    case ArchiveCommand::Action::ShowHelp: return PrintText(ArchiveHelpText());
    case ArchiveCommand::Action::ShowVersion: return PrintText(std::string(kProgram) + " " + kVersionText + "\n");
    case ArchiveCommand::Action::Import: return ImportAll(command);
    case ArchiveCommand::Action::Export: return ExportOne(command);
    case ArchiveCommand::Action::Info: return Info(command);
    case ArchiveCommand::Action::Pull: return PullFromSatnogsDb(command);
    case ArchiveCommand::Action::Share: return ShareWithSatnogsDb(command);
    case ArchiveCommand::Action::Copy: return Copy(command);
    }
    return kWrongUsage;
}
