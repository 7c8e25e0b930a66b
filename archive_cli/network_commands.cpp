/*
 * Runs the pull and share commands against SatNOGS DB once their options have been checked. Each
 * command first refuses what it can before any Qt application or network exchange exists: a token
 * problem, an archive that will not open or a failed archive query ends it with status 1 and a
 * message. Only then does it build the Qt application, an interrupt watch and an HTTP exchange.
 * The exchange's keep-going test and the archive's wait test both ask whether an interrupt was
 * requested. Pull stores each page through hooks and marks the run as one whole pull only when it
 * ended Done. Share notes each accepted reception in the archive as it goes, and both print a
 * summary on stdout unless quiet.
 */
#include "network_commands.h"

#include "access_token.h"
#include "archive_pages.h"
#include "archive_file.h"
#include "interrupt_requests.h"
#include "network_receptions.h"
#include "pg_db.h"
#include "quoted_name.h"
#include "satnogs_pull.h"
#include "satnogs_share.h"
#include "summary_output.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace qav1 {

namespace {

// The exit statuses: 0 when everything asked for was done, 1 for any refusal, failure,
// interruption or failed summary write.
constexpr int kAllDone = 0;
constexpr int kSomeNotDone = 1;
constexpr const char* kProgram = "qav1-archive";

// Every error line carries the program's name through the shared PrintError.
void PrintError(const std::string& text) { qav1::PrintError(text, kProgram); }

// Qt's network needs an application object; the commands make one only when they go online.
class NetworkApplication {
public:
    // QCoreApplication keeps argc by reference and argv by pointer, so both are members declared
    // before application_; that order makes them initialized first and destroyed after it. The
    // name buffer gives argv[0] a writable string.
    NetworkApplication() : application_(argc_, argv_) {}

private:
    int argc_ = 1;
    // Thirteen bytes hold the twelve characters of the name plus the terminating zero.
    char name_[13] = "qav1-archive";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_;
};

// Rounds to the nearest tenth of a second and drops a zero tenth. For example, 1250 ms gives (1250
// + 50) / 100 = 13 tenths, shown as "1.3 s"; 2000 ms gives 20 tenths, shown as "2 s".
std::string Seconds(std::chrono::milliseconds wait)
{
    const auto tenths = (wait.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// A file the archive command line writes to: an archive for pulls, an existing one to share.
ArchiveFile* Opened(std::variant<std::unique_ptr<ArchiveFile>, ArchiveRefusal>& opened, const std::string& archive,
                    const std::string& what)
{
    // On a refusal, the reason is printed after the archive's name and what was not done, and the
    // caller gets null. Otherwise the variant keeps ownership, so it must outlive the returned
    // pointer.
    if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) {
        PrintError(QuotedName(ShownArchiveName(archive)) + ": " + what + ": " + refusal->reason);
        return nullptr;
    }
    return std::get<std::unique_ptr<ArchiveFile>>(opened).get();
}

std::string PullSummary(const std::string& archive, const PullReport& report)
{
    std::string line = QuotedName(ShownArchiveName(archive)) + ": " + std::to_string(report.pages) + " pages, " +
                       std::to_string(report.frames) + " frames, " + std::to_string(report.beacons) + " beacons, " +
                       std::to_string(report.newBeacons) + " new beacons, " + std::to_string(report.newReceptions) +
                       " new receptions";
    // The count of entries not understood is added only when it is nonzero.
    if (report.entriesNotUnderstood > 0) {
        line += ", " + std::to_string(report.entriesNotUnderstood) + " entries not understood";
    }
    return line;
}

}  // namespace

int PullFromSatnogsDb(const ArchiveCommand& command)
{
    const NetworkOptions& options = command.network;
    // A refusal from FindAccessToken stops before the archive is opened; otherwise the result
    // holds an optional token, and an empty one means pulling without a token.
    auto token = FindAccessToken(options.tokenFile, std::getenv(kTokenVariable));
    if (const auto* refusal = std::get_if<TokenRefusal>(&token)) {
        PrintError("nothing pulled: " + refusal->reason);
        return kSomeNotDone;
    }
    // The DB address falls back to kSatnogsDbUrl. The since and until bounds are filled in later,
    // once the archive can say where an earlier pull ended.
    PullRequest request{.dbUrl = QUrl(QString::fromStdString(options.dbUrl.value_or(kSatnogsDbUrl))),
                        .noradId = *options.noradId,
                        .since = {},
                        .until = {},
                        .token = std::get<std::optional<AccessToken>>(token)};
    // The token would travel in the clear: only to this machine itself.
    if (request.token && TokenTravelsUnencrypted(request.dbUrl)) {
        PrintError("nothing pulled: the token would be sent unencrypted to " + request.dbUrl.host().toStdString() +
                   ": use an https:// address");
        return kSomeNotDone;
    }
    // The archive is opened for writing only after the token checks pass, so a refused token never
    // opens it.
    auto opened = ArchiveFile::Open(command.archive, ArchiveFile::Use::Write);
    ArchiveFile* archive = Opened(opened, command.archive, "nothing pulled");
    if (archive == nullptr) return kSomeNotDone;
    // This address form keys both the resume point and the pages stored by this run.
    const std::string dbUrl = ArchiveDbUrl(request.dbUrl);
    try {
        // An explicit --since wins. Otherwise the pull resumes from the point PullResumePoint
        // finds for this address and satellite, and with neither it has no lower bound. ReadTime
        // refuses times before 1970, so the value is never negative when cast.
        if (options.since) {
            request.since = static_cast<std::uint64_t>(*options.since);
        } else if (const auto resume = PullResumePoint(*archive, dbUrl, request.noradId)) {
            request.since = *resume;
        }
    } catch (const std::exception& failure) {
        PrintError(QuotedName(ShownArchiveName(command.archive)) + ": nothing pulled: " + failure.what());
        return kSomeNotDone;
    }
    if (options.until) request.until = static_cast<std::uint64_t>(*options.until);

    // The Qt application is made before the HTTP exchange. Locals are destroyed in reverse order,
    // so it also outlives the exchange.
    const NetworkApplication application;
    const InterruptRequests interrupts(InterruptRequests::Mode::Following);
    // The network exchange and the archive's waits both go on only while no interrupt was
    // requested, so an interrupt cuts short either kind of wait.
    HttpExchange http([&interrupts] { return !interrupts.Requested(); });
    archive->SetKeepWaiting([&interrupts] { return !interrupts.Requested(); });
    // Collects this run's stored pages so that Finish can note them as one whole pull.
    PulledPages pulled(*archive, dbUrl, request.noradId);
    const PullHooks hooks{
        .storePage = [&pulled](const QUrl& url, const QByteArray& body, const TelemetryPage& page) {
            return StorePulledPage(pulled, url, body, page);
        },
        .throttled =
            [&command](std::chrono::milliseconds wait) {
                if (!command.quiet) PrintError("SatNOGS DB asks to wait (HTTP 429): asking again in " + Seconds(wait));
            },
        .pageStored = {},
    };
    const PullReport report = PullTelemetry(http, request, hooks);
    int status = report.outcome == PullReport::Outcome::Done ? kAllDone : kSomeNotDone;
    // Only a Done pull is finished. If Finish fails, the pages stay but the status becomes 1; for
    // any other outcome the message tells how many pages were kept.
    if (report.outcome == PullReport::Outcome::Done) {
        try {
            pulled.Finish();
        } catch (const std::exception& failure) {
            PrintError(QuotedName(ShownArchiveName(command.archive)) + ": the pull's pages are kept, but not noted as one whole pull: " +
                       failure.what());
            status = kSomeNotDone;
        }
    } else {
        PrintError(QuotedName(ShownArchiveName(command.archive)) + ": pull " +
                   (report.outcome == PullReport::Outcome::Interrupted ? "interrupted" : "ended: " + report.reason) +
                   "; the " + std::to_string(report.pages) + " pages pulled before are kept");
    }
    // The summary is printed even after an interrupted or ended pull, and a failed write to stdout
    // turns the status to 1.
    if (!command.quiet && !SummaryOutput(STDOUT_FILENO, kProgram).Write(PullSummary(command.archive, report))) {
        status = kSomeNotDone;
    }
    return status;
}

int ShareWithSatnogsDb(const ArchiveCommand& command)
{
    const NetworkOptions& options = command.network;
    // CheckNetworkOptions has required the NORAD ID, callsign, latitude and longitude for share,
    // so they are dereferenced directly.
    const ShareRequest request{.sidsUrl = QUrl(QString::fromStdString(options.sidsUrl.value_or(kSatnogsSidsUrl))),
                               .noradId = *options.noradId,
                               .station = StationPlace{.callsign = *options.callsign,
                                                       .latitude = *options.latitude,
                                                       .longitude = *options.longitude}};
    // The endpoint without user info is both what gets printed and what the archive matches and
    // notes shares against, so user info in the URL appears in neither.
    const std::string endpoint = request.sidsUrl.toString(QUrl::RemoveUserInfo).toStdString();
    // A dry run opens the archive only for reading, so nothing in it is noted as shared.
    const ArchiveFile::Use use = options.dryRun ? ArchiveFile::Use::Read : ArchiveFile::Use::Write;
    auto opened = ArchiveFile::Open(command.archive, use);
    ArchiveFile* archive = Opened(opened, command.archive, "nothing shared");
    if (archive == nullptr) return kSomeNotDone;
    UnsharedReceptions unshared;
    try {
        // Finds the receptions of this callsign not yet noted as shared with this endpoint; those
        // without a reception time are only counted.
        unshared = FindUnsharedReceptions(*archive, use, *options.callsign, endpoint);
    } catch (const std::exception& failure) {
        PrintError(QuotedName(ShownArchiveName(command.archive)) + ": nothing shared: " + failure.what());
        return kSomeNotDone;
    }
    std::vector<ShareCandidate> candidates;
    candidates.reserve(unshared.timed.size());
    // Frames are moved out of unshared, which is read afterwards only for its count of receptions
    // without a time.
    for (UnsharedReception& reception : unshared.timed) {
        candidates.push_back(ShareCandidate{.reception = reception.reception,
                                            .frame = std::move(reception.frame),
                                            .receivedMs = reception.receivedMs});
    }
    SummaryOutput output(STDOUT_FILENO, kProgram);
    std::string leftOut;
    if (unshared.withoutTime > 0) {
        leftOut = ", " + std::to_string(unshared.withoutTime) + " left out: no reception time";
    }
    if (options.dryRun) {
        // Because written sits on the right of &&, each remaining line is still attempted after a
        // failed write, while any failure sticks.
        bool written = true;
        for (const ShareCandidate& candidate : candidates) {
            written = output.Write("POST " + endpoint + " " +
                                   SidsForm(request.noradId, request.station, candidate.frame, candidate.receivedMs)
                                       .toStdString()) &&
                      written;
        }
        if (!command.quiet) {
            written = output.Write(QuotedName(ShownArchiveName(command.archive)) + ": " + std::to_string(candidates.size()) +
                                   " receptions of " + *options.callsign + " would be sent, none sent" + leftOut) &&
                      written;
        }
        return written ? kAllDone : kSomeNotDone;
    }

    const NetworkApplication application;
    const InterruptRequests interrupts(InterruptRequests::Mode::Following);
    HttpExchange http([&interrupts] { return !interrupts.Requested(); });
    archive->SetKeepWaiting([&interrupts] { return !interrupts.Requested(); });
    const ShareHooks hooks{
        .accepted = [&](const ShareCandidate& candidate) { NoteShared(*archive, candidate.reception, endpoint); },
        .retrying =
            [&command](const std::string& why, std::chrono::milliseconds wait) {
                if (!command.quiet) PrintError("not accepted (" + why + "): trying again in " + Seconds(wait));
            },
    };
    const ShareReport report = ShareFrames(http, request, candidates, hooks);
    int status = kAllDone;
    if (report.outcome != ShareReport::Outcome::Done) {
        // The unsent count is the candidates minus those sent: for example, 10 candidates with 7
        // sent reports 3 not sent yet.
        PrintError(QuotedName(ShownArchiveName(command.archive)) + ": share " +
                   (report.outcome == ShareReport::Outcome::Interrupted ? "interrupted" : "ended: " + report.reason) +
                   "; " + std::to_string(candidates.size() - report.sent) + " receptions not sent yet");
        status = kSomeNotDone;
    }
    // As with pull, the summary is still written after a failed share, and a failed write also
    // makes the status 1.
    if (!command.quiet && !output.Write(QuotedName(ShownArchiveName(command.archive)) + ": " + std::to_string(report.sent) +
                                        " receptions of " + *options.callsign + " sent to " + endpoint + leftOut)) {
        status = kSomeNotDone;
    }
    return status;
}

}  // namespace qav1
