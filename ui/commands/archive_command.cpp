#include "archive_command.h"

#include "archive_export.h"
#include "archive_import.h"
#include "archive_read_ahead.h"
#include "entry_chart.h"
#include "file_chooser.h"
#include "main_window.h"
#include "path_bytes.h"

#include <QAction>
#include <QFileInfo>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <climits>
#include <memory>
#include <variant>

namespace qav1 {
namespace {

QString FromSystem(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// One source's part of the status line after an import, as "a.kss: 12 beacons, 3 new".
QString ImportNote(const QString& source, const ImportReport& report)
{
    const QString name = QFileInfo(source).fileName();
    if (report.outcome != ImportReport::Outcome::Imported)
        return name + QStringLiteral(": not imported: ") + FromSystem(report.reason);
    return QStringLiteral("%1: %2 beacons, %3 new").arg(name).arg(report.beacons).arg(report.newBeacons);
}

}  // namespace

ArchiveCommand::ArchiveCommand(MainWindow& window, OnDisplay& display, FileChooser& chooser)
    : window_(window), display_(display), chooser_(chooser)
{
}

void ArchiveCommand::RunOpen()
{
    if (display_.IsReading())
        return;
    const QString path = chooser_.ChooseArchive(&window_, false);
    if (path.isEmpty())
        return;
    OpenArchive(path);
}

void ArchiveCommand::OpenArchive(const QString& path)
{
    if (display_.IsReading())
        return;
    Load(path, std::nullopt, QString());
}

void ArchiveCommand::RunImport()
{
    if (display_.IsReading())
        return;
    const QString archive = ShowsArchive() ? ArchivePath() : chooser_.ChooseArchive(&window_, true);
    if (archive.isEmpty())
        return;
    const QStringList sources = chooser_.ChooseSources(&window_);
    if (sources.isEmpty())
        return;
    ImportSources(archive, sources);
}

void ArchiveCommand::ImportSources(const QString& archivePath, const QStringList& sources)
{
    if (display_.IsReading())
        return;
    // The view stays where it was when the archive on display grows: on the same beacon,
    // whatever its number becomes, and the same entry charted.
    const std::optional<Place> place = archivePath == ArchivePath() ? PlaceShown() : std::nullopt;
    QStringList notes;
    {
        auto opened = ArchiveFile::Open(LocalPathBytes(archivePath), ArchiveFile::Use::Write);
        if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) {
            window_.SetStatusText(archivePath + QStringLiteral("    (nothing imported: ") + FromSystem(refusal->reason) +
                                  QStringLiteral(")"));
            return;
        }
        ArchiveFile& archive = *std::get<std::unique_ptr<ArchiveFile>>(opened);
        BeginRun();
        window_.ShowRunProgress(0, 0);
        // Another program's import holds the lock: the window answers while it waits.
        archive.SetKeepWaiting([this] { return pacer_.Yield() == YieldAnswer::Continue; });
        for (const QString& source : sources) {
            std::uint64_t done = 0;
            std::uint64_t total = 0;
            pacer_.SetBeforeBatch([this, &done, &total] { window_.ShowRunProgress(done, total); });
            const ImportHooks hooks{.keepGoing = [this] { return pacer_.Yield() == YieldAnswer::Continue; },
                                    .progress = [&done, &total](std::uint64_t d, std::uint64_t t) {
                                        done = d;
                                        total = t;
                                    }};
            const ImportReport report = ImportSource(archive, LocalPathBytes(source), hooks, station_);
            notes.append(ImportNote(source, report));
            if (report.outcome == ImportReport::Outcome::Interrupted ||
                report.outcome == ImportReport::Outcome::ArchiveRefused ||
                report.outcome == ImportReport::Outcome::ArchiveFailed)
                break;  // the sources after it are not tried
        }
        pacer_.SetBeforeBatch({});
        EndRun();
        if (pacer_.AbandonRequested() && !cancelRequested_)
            return;  // the program is closing
    }
    Load(archivePath, place, QStringLiteral("    (") + notes.join(QStringLiteral("; ")) + QStringLiteral(")"));
}

void ArchiveCommand::Reload(const QString& statusNote)
{
    if (ShowsArchive()) Load(ArchivePath(), PlaceShown(), statusNote);
}

std::optional<ArchiveCommand::Place> ArchiveCommand::PlaceShown() const
{
    if (!ShowsArchive()) return std::nullopt;
    const int shown = window_.DisplayedRecord();
    const auto frame = shown > 0 ? display_.Records().FrameOf(static_cast<std::uint32_t>(shown))
                                 : std::span<const std::uint8_t>{};
    return Place{.frame = {frame.begin(), frame.end()}, .entry = window_.Chart()->ChartedEntry()};
}

void ArchiveCommand::Cancel()
{
    if (!display_.IsReading())
        return;
    cancelRequested_ = true;
    pacer_.Abandon();
}

void ArchiveCommand::BeginRun()
{
    readingMark_.emplace(display_);
    cancelRequested_ = false;
    pacer_.Start();
    window_.setCursor(Qt::WaitCursor);
    window_.Actions().open->setEnabled(false);
    window_.Actions().follow->setEnabled(false);
    window_.Actions().openArchive->setEnabled(false);
    window_.Actions().importArchive->setEnabled(false);
    window_.Actions().cancelRun->setEnabled(true);
}

void ArchiveCommand::EndRun()
{
    window_.Actions().cancelRun->setEnabled(false);
    window_.EndRunProgress();
    window_.Actions().open->setEnabled(true);
    window_.Actions().follow->setEnabled(true);
    window_.Actions().openArchive->setEnabled(true);
    window_.Actions().importArchive->setEnabled(true);
    window_.unsetCursor();
    readingMark_.reset();
}

void ArchiveCommand::Load(const QString& path, const std::optional<Place>& place, const QString& statusNote)
{
    // A followed capture is no longer what the window shows.
    if (window_.Actions().follow->isChecked())
        window_.Actions().follow->setChecked(false);

    std::atomic<bool> stop{false};  // set to end the read; outlives the archive that asks it
    auto opened = ArchiveFile::Open(LocalPathBytes(path), ArchiveFile::Use::Read);
    if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) {
        // Nothing to show: what the window showed stays; the line says why for a while.
        window_.ShowPassingStatus(path + QStringLiteral("    (archive not opened: ") + FromSystem(refusal->reason) +
                                      QStringLiteral(")"),
                                  path);
        return;
    }
    ArchiveFile& archive = *std::get<std::unique_ptr<ArchiveFile>>(opened);
    BeginRun();
    // Busy, not how far: counting the records first would take a long read of its own in
    // which the window could not answer.
    window_.ShowRunProgress(0, 0);
    // The frames only, decoded as they are shown: no export (the archive's own export is
    // qav1-archive's), and a fifth of the memory of decoded records. They are read on
    // another thread into records of their own, for a page read from a cold disk can hold
    // up its reader for a tenth of a second; the window answers, shows the first page of
    // records as soon as it is read, and the whole archive once it is.
    const auto keepGoing = [&stop] { return !stop.load(std::memory_order_relaxed); };
    archive.SetKeepWaiting(keepGoing);
    auto incoming = std::make_unique<FrameRecords>();
    // The first page of records, shown while the rest are read (not when an import asks to
    // keep the record on display: that one may lie beyond it). The reader hands it over
    // once the record after it is read, so an archive that fits in it is shown once.
    auto firstPage = place ? nullptr : std::make_unique<FrameRecords>();
    std::atomic<bool> firstPageRead{false};
    // Where no thread can be started, the archive is read here, when it is asked for.
    std::future<ArchiveExportResult> reading = std::async(
        std::launch::async | std::launch::deferred,
        [this, &archive, &incoming, &firstPage, &firstPageRead, &keepGoing] {
            FrameBuffer buffer;
            return ReadArchiveFramesAhead(
                archive, buffer,
                [this, &incoming, &firstPage, &firstPageRead](const FrameBuffer& frame,
                                                              std::optional<std::uint64_t> receivedMs) {
                    // Once handed over, the window owns the first page: this thread
                    // looks at the flag alone, which only it sets.
                    if (!firstPageRead.load(std::memory_order_relaxed) && firstPage) {
                        if (firstPage->Count() == firstPageRecords_)
                            firstPageRead.store(true, std::memory_order_release);
                        else if (!firstPage->Add(frame, receivedMs))
                            return false;
                    }
                    return incoming->Add(frame, receivedMs);
                },
                ArchiveExportHooks{.keepGoing = keepGoing, .progress = {}});
        });
    bool firstPageShown = false;
    const auto showFirstPage = [&] {
        if (firstPageShown || !firstPageRead.load(std::memory_order_acquire)) return;
        firstPageShown = true;
        ShowArchive(path, std::move(firstPage));
        window_.SetStatusText(path + statusNote, path);
        window_.ShowDecodedCapture(static_cast<int>(display_.Records().Count()),
                                   [this] { return pacer_.Yield() == YieldAnswer::Continue; });
    };
    while (reading.wait_for(std::chrono::milliseconds(1)) == std::future_status::timeout) {
        if (pacer_.Yield() == YieldAnswer::Abandon) stop = true;
        if (!stop) showFirstPage();
    }
    const ArchiveExportResult result = reading.get();
    // Shown while the run goes on: the chart of a large archive is made in steps.
    if (result.outcome == ArchiveExportResult::Outcome::Written) {
        // Read so fast that the window had no turn: the first page is shown all the same,
        // so that every large archive opens the same way.
        if (!pacer_.AbandonRequested()) showFirstPage();
        // The record and the entry the user went to while the rest was read stay on display:
        // the first page is the whole archive's first records.
        ShowArchive(path, std::move(incoming));
        const std::optional<Place> shown = firstPageShown ? PlaceShown() : place;
        window_.SetStatusText(path + statusNote, path);
        ShowRecords(shown);
    }
    EndRun();

    // An archive not read whole has nothing to show: what the window showed stays, unless
    // the first page already took its place, which then stays and says so.
    const QString partly = firstPageShown ? QStringLiteral(": only its first %1 records are shown")
                                                .arg(display_.Records().Count())
                                          : QString();
    switch (result.outcome) {
    case ArchiveExportResult::Outcome::Interrupted:
        if (!cancelRequested_)
            return;  // the program is closing
        window_.ShowPassingStatus(path + QStringLiteral("    (reading cancelled") + partly + QStringLiteral(")"), path);
        return;
    case ArchiveExportResult::Outcome::ArchiveNotRead:
        window_.ShowPassingStatus(path + QStringLiteral("    (archive not read: ") +
                                      FromSystem(result.exported.reason) + partly + QStringLiteral(")"),
                                  path);
        return;
    case ArchiveExportResult::Outcome::Written:
    case ArchiveExportResult::Outcome::NotWritten: break;
    }
}

void ArchiveCommand::ShowArchive(const QString& path, std::unique_ptr<FrameRecords> records)
{
    display_.ShowArchive(path, std::move(records));
    emit RecordsReplaced();
}

void ArchiveCommand::ShowRecords(const std::optional<Place>& place)
{
    const MainWindow::KeepGoing keepGoing = [this] { return pacer_.Yield() == YieldAnswer::Continue; };
    const WindowRecords& records = display_.Records();
    const int count = static_cast<int>(std::min<std::uint32_t>(records.Count(), INT_MAX));
    if (!place || count == 0 || place->entry < 1) {
        window_.ShowDecodedCapture(count, keepGoing);
        return;
    }
    // The same place in the grown archive: the beacon shown before, wherever the import
    // put it (else the first record), and the entry charted before, over every record now.
    int shown = 1;
    for (int k = 1; k <= count && !place->frame.empty(); ++k) {
        if (std::ranges::equal(records.FrameOf(static_cast<std::uint32_t>(k)), place->frame)) {
            shown = k;
            break;
        }
    }
    QScrollBar& navigator = *window_.Navigator();
    navigator.setEnabled(true);
    navigator.setMinimum(1);
    navigator.setMaximum(count);
    if (navigator.value() != shown)
        navigator.setValue(shown);  // shows the record and writes the counter
    else
        window_.NavigatorChanged();
    window_.PlotEntry(place->entry, keepGoing);
}

}  // namespace qav1
