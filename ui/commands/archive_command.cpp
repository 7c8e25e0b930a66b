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

ArchiveCommand::ArchiveCommand(MainWindow& window, WindowRecords& records, bool& reading,
                               FileChooser& chooser)
    : window_(window), records_(records), reading_(reading), chooser_(chooser)
{
}

void ArchiveCommand::RunOpen()
{
    if (reading_)
        return;
    const QString path = chooser_.ChooseArchive(&window_, false);
    if (path.isEmpty())
        return;
    OpenArchive(path);
}

void ArchiveCommand::OpenArchive(const QString& path)
{
    if (reading_)
        return;
    window_.ApplyCatalogueCaptions();
    Load(path, false, QString());
}

void ArchiveCommand::RunImport()
{
    if (reading_)
        return;
    const QString archive = showsArchive_ ? archivePath_ : chooser_.ChooseArchive(&window_, true);
    if (archive.isEmpty())
        return;
    const QStringList sources = chooser_.ChooseSources(&window_);
    if (sources.isEmpty())
        return;
    ImportSources(archive, sources);
}

void ArchiveCommand::ImportSources(const QString& archivePath, const QStringList& sources)
{
    if (reading_)
        return;
    // The view stays where it was when the archive on display grows.
    const bool sameArchive = showsArchive_ && archivePath == archivePath_;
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
            const ImportReport report = ImportSource(archive, LocalPathBytes(source), hooks);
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
    Load(archivePath, sameArchive, QStringLiteral("    (") + notes.join(QStringLiteral("; ")) + QStringLiteral(")"));
}

void ArchiveCommand::Cancel()
{
    if (!reading_)
        return;
    cancelRequested_ = true;
    pacer_.Abandon();
}

void ArchiveCommand::BeginRun()
{
    readingMark_.emplace(reading_);
    cancelRequested_ = false;
    pacer_.Start();
    window_.setCursor(Qt::WaitCursor);
    window_.OpenAction()->setEnabled(false);
    window_.FollowAction()->setEnabled(false);
    window_.OpenArchiveAction()->setEnabled(false);
    window_.ImportArchiveAction()->setEnabled(false);
    window_.CancelRun()->setEnabled(true);
}

void ArchiveCommand::EndRun()
{
    window_.CancelRun()->setEnabled(false);
    window_.EndRunProgress();
    window_.OpenAction()->setEnabled(true);
    window_.FollowAction()->setEnabled(true);
    window_.OpenArchiveAction()->setEnabled(true);
    window_.ImportArchiveAction()->setEnabled(true);
    window_.unsetCursor();
    readingMark_.reset();
}

void ArchiveCommand::Load(const QString& path, bool keepPosition, const QString& statusNote)
{
    const int position = window_.Navigator()->value();
    const int entry = window_.Chart()->ChartedEntry();
    // A followed capture is no longer what the window shows.
    if (window_.FollowAction()->isChecked())
        window_.FollowAction()->setChecked(false);
    archivePath_ = path;
    showsArchive_ = false;
    window_.SetCapturePath(path);
    window_.SetStatusText(path);
    window_.ClearValueTexts();

    std::atomic<bool> stop{false};  // set to end the read; outlives the archive that asks it
    auto opened = ArchiveFile::Open(LocalPathBytes(path), ArchiveFile::Use::Read);
    if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) {
        ShowArchive(nullptr);
        window_.ShowNoCapture();
        window_.SetStatusText(path + QStringLiteral("    (archive not opened: ") + FromSystem(refusal->reason) +
                              QStringLiteral(")"));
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
    auto firstPage = keepPosition ? nullptr : std::make_unique<FrameRecords>();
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
        ShowArchive(std::move(firstPage));
        showsArchive_ = true;
        window_.ShowDecodedCapture(static_cast<int>(records_.Count()),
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
        ShowArchive(std::move(incoming));
        showsArchive_ = true;
        window_.SetStatusText(path + statusNote);
        // The record and the entry the user went to while the rest was read stay on display.
        if (firstPageShown)
            ShowRecords(true, window_.Navigator()->value(), window_.Chart()->ChartedEntry());
        else
            ShowRecords(keepPosition, position, entry);
    } else {
        ShowArchive(nullptr);
        showsArchive_ = false;
    }
    EndRun();

    switch (result.outcome) {
    case ArchiveExportResult::Outcome::Interrupted:
        if (!cancelRequested_)
            return;  // the program is closing
        window_.ShowNoCapture();
        window_.SetStatusText(path + QStringLiteral("    (reading cancelled)"));
        return;
    case ArchiveExportResult::Outcome::ArchiveNotRead:
        window_.ShowNoCapture();
        window_.SetStatusText(path + QStringLiteral("    (archive not read: ") + FromSystem(result.exported.reason) +
                              QStringLiteral(")"));
        return;
    case ArchiveExportResult::Outcome::Written:
    case ArchiveExportResult::Outcome::NotWritten: break;
    }
}

void ArchiveCommand::ShowArchive(std::unique_ptr<FrameRecords> records)
{
    records_.ShowArchive(std::move(records));
    emit RecordsReplaced();
}

void ArchiveCommand::ShowRecords(bool keepPosition, int position, int entry)
{
    const MainWindow::KeepGoing keepGoing = [this] { return pacer_.Yield() == YieldAnswer::Continue; };
    const int count = static_cast<int>(std::min<std::uint32_t>(records_.Count(), INT_MAX));
    if (!keepPosition || count == 0 || entry < 1) {
        window_.ShowDecodedCapture(count, keepGoing);
        return;
    }
    // The same place in the grown archive: the record number shown before, and the entry
    // charted before, over every record now.
    QScrollBar& navigator = *window_.Navigator();
    navigator.setEnabled(true);
    navigator.setMinimum(1);
    navigator.setMaximum(count);
    const int shown = std::clamp(position, 1, count);
    if (navigator.value() != shown)
        navigator.setValue(shown);  // shows the record and writes the counter
    else
        window_.NavigatorChanged();
    window_.PlotEntry(entry, keepGoing);
}

}  // namespace qav1
