/*
 * Adds pull-from-SatNOGS-DB and share-with-SatNOGS commands to the "File" menu, and keeps the
 * station settings in QSettings, giving the archive command the station's callsign. Each pull or
 * share runs on one worker thread, started by Start, which opens the archive file for writing on
 * its own. The worker polls stop_ through a keepGoing predicate and posts progress and its final
 * words back to this object's thread with queued invocations. Each stored page reloads the archive
 * on display through ArchiveGrew. Ended, ArchiveGrew and Conclude share finished_, grew_ and
 * reloading_, so that the final status shows only after any reload under way has finished.
 */
#include "satnogs_commands.h"

#include "on_display.h"

#include "access_token.h"
#include "archive_command.h"
#include "archive_file.h"
#include "archive_pages.h"
#include "main_window.h"
#include "network_receptions.h"
#include "satnogs_pull.h"
#include "satnogs_share.h"
#include "station_dialog.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include <cstdlib>

namespace qav1 {

namespace {

// Added to every status text shown while a run goes on; the final text from Conclude goes without
// it.
const QString kCancelHint = QStringLiteral("    (Esc cancels)");

QString Words(const std::string& text) { return QString::fromStdString(text); }

// Used both for progress and for the final line, so the two read alike.
QString PullCounts(const PullReport& report)
{
    return QStringLiteral("%1 pages, %2 frames, %3 beacons, %4 new beacons, %5 new receptions")
        .arg(report.pages)
        .arg(report.frames)
        .arg(report.beacons)
        .arg(report.newBeacons)
        .arg(report.newReceptions);
}

// For example, 2500 ms gives "2.5 s".
QString Seconds(std::chrono::milliseconds wait) { return QString::number(wait.count() / 1000.0, 'f', 1) + " s"; }

}  // namespace

SatnogsCommands::SatnogsCommands(MainWindow& window, ArchiveCommand& archive, const OnDisplay& display, QSettings* settings)
    : window_(window), archive_(archive), display_(display), settings_(settings),
      station_(settings != nullptr ? StationSettings::Read(*settings) : StationSettings{}),
      pullAction_(new QAction(QStringLiteral("&Pull from SatNOGS\u2026"), this)),
      shareAction_(new QAction(QStringLiteral("&Share with SatNOGS\u2026"), this)),
      shareNowAction_(new QAction(QStringLiteral("Share &Now"), this)),
      stationAction_(new QAction(QStringLiteral("S&tation\u2026"), this))
{
    // An empty callsign becomes no station at all, not an empty one.
    archive_.SetStation(station_.callsign.isEmpty() ? std::nullopt : std::optional(station_.callsign.toStdString()));
    connect(pullAction_, &QAction::triggered, this, &SatnogsCommands::RunPull);
    connect(shareAction_, &QAction::triggered, this, &SatnogsCommands::RunShare);
    connect(shareNowAction_, &QAction::triggered, this, &SatnogsCommands::ShareNow);
    connect(stationAction_, &QAction::triggered, this, &SatnogsCommands::EditStation);
}

// Setting stop_ makes keepGoing false, so the work ends; the join must finish before members go,
// because the worker's lambda uses this.
SatnogsCommands::~SatnogsCommands()
{
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

// The four actions and then the separator go before the menu's last action, so the separator sits
// between them and it; in an empty menu, before is null and all are appended.
void SatnogsCommands::AddToMenu()
{
    QMenu* menu = window_.Actions().fileMenu;
    const QList<QAction*> actions = menu->actions();
    QAction* before = actions.isEmpty() ? nullptr : actions.back();
    menu->insertActions(before, {pullAction_, shareAction_, shareNowAction_, stationAction_});
    menu->insertSeparator(before);
}

void SatnogsCommands::SetStation(const StationSettings& station)
{
    station_ = station;
    // Without settings, the station lasts only until the program ends.
    if (settings_ != nullptr) station_.Write(*settings_);
    // The captures imported from now on are this station's receptions.
    archive_.SetStation(station_.callsign.isEmpty() ? std::nullopt : std::optional(station_.callsign.toStdString()));
}

// A rejected dialog leaves the station as it was and returns false.
bool SatnogsCommands::EditStation()
{
    StationDialog dialog(&window_, station_);
    if (dialog.exec() != QDialog::Accepted) return false;
    SetStation(dialog.Station());
    return true;
}

void SatnogsCommands::RunPull()
{
    // The dialog is shown only when the pull lacks settings; Pull checks again, since an accepted
    // dialog may still leave some out.
    if (station_.MissingForPull() && !EditStation()) return;
    Pull();
}

void SatnogsCommands::RunShare()
{
    // Sharing always shows the dialog first; "Share Now" goes straight to ShareNow.
    if (!EditStation()) return;
    ShareNow();
}

// Only raises the flag: the worker sees it at its next keepGoing check, and Ended still follows
// with the worker's words.
void SatnogsCommands::Cancel() { stop_ = true; }

void SatnogsCommands::Start(const QString& what, std::function<QString()> work)
{
    // Refuses without a word while a run goes on or the display is reading.
    if (IsRunning() || display_.IsReading()) return;
    if (!archive_.ShowsArchive()) {
        window_.SetStatusText(what + QStringLiteral(": open an archive first (\"File\" > \"Open Archive\u2026\")"));
        return;
    }
    // The earlier worker, already finished, is joined first: assigning to a joinable std::thread
    // would call std::terminate.
    if (worker_.joinable()) worker_.join();
    stop_ = false;
    finished_ = false;
    grew_ = false;
    window_.SetStatusText(what + kCancelHint);
    window_.Actions().cancelRun->setEnabled(true);
    // Runs on the worker: an exception becomes "failed: …", and the words are posted back, so
    // Ended runs on this object's thread.
    worker_ = std::thread([this, work = std::move(work)] {
        QString words;
        try {
            words = work();
        } catch (const std::exception& failure) {
            words = QStringLiteral("failed: ") + Words(failure.what());
        }
        QMetaObject::invokeMethod(this, [this, words] { Ended(words); }, Qt::QueuedConnection);
    });
}

void SatnogsCommands::Say(const QString& text)
{
    // Once finished_ is set, progress texts that still arrive are dropped, so they cannot
    // overwrite the final words.
    if (!finished_) window_.SetStatusText(text + kCancelHint);
}

void SatnogsCommands::ArchiveGrew()
{
    // Always recorded, so a page stored during a reload is not lost; that reload's loop below sees
    // grew_ again.
    grew_ = true;
    if (reloading_) return;  // the reload under way reads again once it is done
    // Reloads again as long as pages were stored during the previous reload; several pages stored
    // during one reload give just one more. The loop stops when the display starts another read or
    // no longer shows an archive.
    while (grew_ && !display_.IsReading() && archive_.ShowsArchive()) {
        grew_ = false;
        reloading_ = true;
        archive_.Reload(QString());  // answers the window's events meanwhile
        reloading_ = false;
    }
    // The reload's end gave up Esc; the run still listens.
    window_.Actions().cancelRun->setEnabled(!finished_);
    // Ended may have come during the reload and returned early; the conclusion is made here
    // instead.
    if (finished_) Conclude();
}

void SatnogsCommands::Ended(const QString& words)
{
    // The queued call is the worker's last step, so the join waits only for the thread to exit.
    if (worker_.joinable()) worker_.join();
    finished_ = true;
    lastWords_ = words;
    // Ended arrived inside a reload's event processing; the ArchiveGrew under way concludes after
    // its loop.
    if (reloading_) return;  // the reload concludes
    // Stored pages whose reload has not run yet are reloaded before the final words.
    if (grew_) {
        ArchiveGrew();
        return;
    }
    Conclude();
}

void SatnogsCommands::Conclude()
{
    window_.Actions().cancelRun->setEnabled(false);
    window_.SetStatusText(lastWords_);
    emit Finished();
}

void SatnogsCommands::Pull()
{
    // A missing setting ends the pull here, with the status line naming it, and no worker is
    // started.
    if (const auto missing = station_.MissingForPull()) {
        window_.SetStatusText(QStringLiteral("Nothing pulled: the station settings need ") + *missing);
        return;
    }
    // What the worker needs is copied here into the lambda, so the worker reads no station_
    // member.
    const std::string archivePath = archive_.ArchivePath().toStdString();
    const QUrl dbUrl(station_.dbUrl.isEmpty() ? QString::fromLatin1(kSatnogsDbUrl) : station_.dbUrl);
    const std::optional<std::string> tokenFile =
        station_.tokenFile.isEmpty() ? std::nullopt : std::optional(station_.tokenFile.toStdString());
    const std::int64_t noradId = station_.noradId;
    Start(QStringLiteral("Pulling from SatNOGS DB"), [this, archivePath, dbUrl, tokenFile, noradId]() -> QString {
        const QString nothing = QStringLiteral("Nothing pulled: ");
        // The token comes from the token file or the environment variable; a refusal ends the pull
        // before any request.
        auto token = FindAccessToken(tokenFile, std::getenv(kTokenVariable));
        if (const auto* refusal = std::get_if<TokenRefusal>(&token)) return nothing + Words(refusal->reason);
        PullRequest request{.dbUrl = dbUrl, .noradId = noradId, .since = {}, .until = {},
                            .token = std::get<std::optional<AccessToken>>(token)};
        // A token is never sent where TokenTravelsUnencrypted says it would be; the pull ends,
        // naming the host.
        if (request.token && TokenTravelsUnencrypted(dbUrl)) {
            return nothing + QStringLiteral("the token would be sent unencrypted to ") + dbUrl.host() +
                   QStringLiteral(": use an https:// address");
        }
        auto opened = ArchiveFile::Open(archivePath, ArchiveFile::Use::Write);
        if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) return nothing + Words(refusal->reason);
        ArchiveFile& archive = *std::get<std::unique_ptr<ArchiveFile>>(opened);
        const auto keepGoing = [this] { return !stop_; };
        // The same keepGoing goes to the archive file and the HTTP exchange, so a cancel reaches
        // both.
        archive.SetKeepWaiting(keepGoing);
        const std::string db = ArchiveDbUrl(dbUrl);
        // The pull starts from the point the archive gives for this database and NORAD id.
        request.since = PullResumePoint(archive, db, noradId);
        HttpExchange http(keepGoing);
        PulledPages pulled(archive, db, noradId);
        // These hooks run on the worker; storePage writes there directly, and the other two post
        // to this object's thread.
        const PullHooks hooks{
            .storePage = [&pulled](const QUrl& url, const QByteArray& body,
                                   const TelemetryPage& page) { return StorePulledPage(pulled, url, body, page); },
            .throttled =
                [this](std::chrono::milliseconds wait) {
                    const QString text = QStringLiteral("SatNOGS DB asks to wait (HTTP 429): asking again in ") + Seconds(wait);
                    QMetaObject::invokeMethod(this, [this, text] { Say(text); }, Qt::QueuedConnection);
                },
            .pageStored =
                [this](const PullReport& so) {
                    const QString text = QStringLiteral("Pulling from SatNOGS DB: ") + PullCounts(so);
                    QMetaObject::invokeMethod(this, [this, text] {
                        ArchiveGrew();
                        Say(text);
                    }, Qt::QueuedConnection);
                },
        };
        const PullReport report = PullTelemetry(http, request, hooks);
        // Only a complete pull calls Finish; a cancelled or failed one keeps the pages stored so
        // far and says so.
        if (report.outcome == PullReport::Outcome::Done) {
            pulled.Finish();
            return QStringLiteral("Pulled from SatNOGS DB: ") + PullCounts(report);
        }
        return QStringLiteral("Pull ") +
               (report.outcome == PullReport::Outcome::Interrupted ? QStringLiteral("cancelled")
                                                                   : QStringLiteral("ended: ") + Words(report.reason)) +
               QStringLiteral("; the pages pulled before are kept: ") + PullCounts(report);
    });
}

void SatnogsCommands::ShareNow()
{
    if (const auto missing = station_.MissingForShare()) {
        window_.SetStatusText(QStringLiteral("Nothing shared: the station settings need ") + *missing);
        return;
    }
    const std::string archivePath = archive_.ArchivePath().toStdString();
    const ShareRequest request{
        .sidsUrl = QUrl(station_.sidsUrl.isEmpty() ? QString::fromLatin1(kSatnogsSidsUrl) : station_.sidsUrl),
        .noradId = station_.noradId,
        .station = StationPlace{.callsign = station_.callsign.toStdString(),
                                .latitude = *station_.latitude,
                                .longitude = *station_.longitude}};
    Start(QStringLiteral("Sharing with SatNOGS"), [this, archivePath, request]() -> QString {
        const QString nothing = QStringLiteral("Nothing shared: ");
        // User info is removed from the address, which then marks receptions as shared and appears
        // in the status line.
        const std::string endpoint = request.sidsUrl.toString(QUrl::RemoveUserInfo).toStdString();
        auto opened = ArchiveFile::Open(archivePath, ArchiveFile::Use::Write);
        if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) return nothing + Words(refusal->reason);
        ArchiveFile& archive = *std::get<std::unique_ptr<ArchiveFile>>(opened);
        const auto keepGoing = [this] { return !stop_; };
        archive.SetKeepWaiting(keepGoing);
        // Only receptions with a time become candidates, their frames moved out; the others are
        // only counted, in withoutTime.
        UnsharedReceptions unshared =
            FindUnsharedReceptions(archive, ArchiveFile::Use::Write, request.station.callsign, endpoint);
        std::vector<ShareCandidate> candidates;
        for (UnsharedReception& reception : unshared.timed) {
            candidates.push_back(ShareCandidate{.reception = reception.reception,
                                                .frame = std::move(reception.frame),
                                                .receivedMs = reception.receivedMs});
        }
        HttpExchange http(keepGoing);
        // The total is fixed before sending; progress reads, for example, "3 of 10 sent".
        const std::size_t total = candidates.size();
        std::size_t sent = 0;
        const ShareHooks hooks{
            .accepted =
                [&](const ShareCandidate& candidate) {
                    // Each accepted reception is noted in the archive against this endpoint as it
                    // is accepted, not at the end; the captures by reference stay valid because
                    // ShareFrames returns before the lambda's locals go.
                    NoteShared(archive, candidate.reception, endpoint);
                    const QString text = QStringLiteral("Sharing with SatNOGS: %1 of %2 sent").arg(++sent).arg(total);
                    QMetaObject::invokeMethod(this, [this, text] { Say(text); }, Qt::QueuedConnection);
                },
            .retrying =
                [this](const std::string& why, std::chrono::milliseconds wait) {
                    const QString text = QStringLiteral("Sharing with SatNOGS: not accepted (") + Words(why) +
                                         QStringLiteral("): trying again in ") + Seconds(wait);
                    QMetaObject::invokeMethod(this, [this, text] { Say(text); }, Qt::QueuedConnection);
                },
        };
        const ShareReport report = ShareFrames(http, request, candidates, hooks);
        // For example, 3 sent with 2 left out gives "3 receptions of <callsign> sent to
        // <endpoint>, 2 left out: no reception time".
        QString words = QStringLiteral("%1 receptions of %2 sent to %3")
                            .arg(report.sent)
                            .arg(QString::fromStdString(request.station.callsign), QString::fromStdString(endpoint));
        if (unshared.withoutTime > 0) words += QStringLiteral(", %1 left out: no reception time").arg(unshared.withoutTime);
        if (report.outcome == ShareReport::Outcome::Done) return QStringLiteral("Shared with SatNOGS: ") + words;
        // The count not sent is total minus report.sent: 10 candidates with 4 sent gives "6 not
        // sent yet".
        return QStringLiteral("Share ") +
               (report.outcome == ShareReport::Outcome::Interrupted ? QStringLiteral("cancelled")
                                                                    : QStringLiteral("ended: ") + Words(report.reason)) +
               QStringLiteral(": ") + words + QStringLiteral(", %1 not sent yet").arg(total - report.sent);
    });
}

}  // namespace qav1
