#include "archive_command.h"

#include "archive_export.h"
#include "archive_import.h"
#include "entry_chart.h"
#include "file_chooser.h"
#include "main_window.h"
#include "path_bytes.h"

#include <QAction>
#include <QFileInfo>
#include <QScrollBar>

#include <algorithm>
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

ArchiveCommand::ArchiveCommand(MainWindow& window, DecoderState& decoder, WindowRecords& records, bool& reading,
                               FileChooser& chooser)
    : window_(window), decoder_(decoder), records_(records), reading_(reading), chooser_(chooser)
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
    emit RecordsReplaced();

    FrameRecords& archiveRecords = records_.ShowFrames();
    auto opened = ArchiveFile::Open(LocalPathBytes(path), ArchiveFile::Use::Read);
    if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) {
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
    archive.SetKeepWaiting([this] { return pacer_.Yield() == YieldAnswer::Continue; });
    // The frames only, decoded as they are shown: no export (the archive's own export is
    // qav1-archive's), and a tenth of the memory of decoded records.
    const ArchiveExportHooks hooks{.keepGoing = [this] { return pacer_.Yield() == YieldAnswer::Continue; },
                                   .progress = {}};
    const ArchiveExportResult result = ReadArchiveFrames(
        archive, ArchiveRange{}, decoder_.frameBuffer,
        [&archiveRecords](const FrameBuffer& buffer, std::optional<std::uint64_t> receivedMs) {
            return archiveRecords.Add(buffer, receivedMs);
        },
        hooks);
    // Shown while the run goes on: the chart of a large archive is made in steps.
    if (result.outcome == ArchiveExportResult::Outcome::Written) {
        showsArchive_ = true;
        window_.SetStatusText(path + statusNote);
        ShowRecords(keepPosition, position, entry);
    }
    EndRun();

    switch (result.outcome) {
    case ArchiveExportResult::Outcome::Interrupted:
        if (!cancelRequested_)
            return;  // the program is closing
        archiveRecords.Clear();
        window_.ShowNoCapture();
        window_.SetStatusText(path + QStringLiteral("    (reading cancelled)"));
        return;
    case ArchiveExportResult::Outcome::ArchiveNotRead:
        archiveRecords.Clear();
        window_.ShowNoCapture();
        window_.SetStatusText(path + QStringLiteral("    (archive not read: ") + FromSystem(result.exported.reason) +
                              QStringLiteral(")"));
        return;
    case ArchiveExportResult::Outcome::Written:
    case ArchiveExportResult::Outcome::NotWritten: break;
    }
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
