#pragma once

#include "decode_run.h"
#include "event_pacer.h"
#include "window_records.h"
#include "reading_mark.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

#include <memory>
#include <optional>

namespace qav1 {

class FileChooser;
class MainWindow;

// "File" > "Open Archive…" and "Import into Archive…". Opening reads the frames of the
// archive's records in archive order, while the window keeps answering (and shows the first
// page of them meanwhile), and has the window show them, decoded as they are shown, at the
// record the user went to, as it shows a decoded capture: the navigator, the
// chart, "All Entries", "Raw Frame" and the TLM report all work on them. Importing adds
// captures and SatNOGS files to the open archive (or, with none open, to the archive chosen
// for it, which is created when missing), one source after the other, each in its own
// transaction, and then shows the archive again with its new records.
class ArchiveCommand : public QObject {
    Q_OBJECT

public:
    // The records go into records, as frames; reading is the window's reading flag, set
    // while the archive is read or imported into.
    ArchiveCommand(MainWindow& window, WindowRecords& records, bool& reading,
                   FileChooser& chooser);

    // "Open Archive…": the dialog, then OpenArchive. Does nothing while the window reads.
    void RunOpen();
    // Reads and shows the archive at path. A file that is no archive of ours is left as it
    // was; the status line says why, and the window shows no records.
    void OpenArchive(const QString& path);

    // "Import into Archive…": the archive (the open one, else the dialog's), the sources'
    // dialog, then ImportSources.
    void RunImport();
    // Imports each source into the archive at path, then shows that archive; the status
    // line sums up each source.
    void ImportSources(const QString& archivePath, const QStringList& sources);

    // Esc: the run in progress ends at its next yield; the window shows no records.
    void Cancel();
    // The program is closing: a run in progress ends at its next yield.
    void Abandon() { pacer_.Abandon(); }

    // Whether the window shows the records of an archive, and which. A capture or a link
    // that has put its records on display since shows instead.
    bool ShowsArchive() const { return showsArchive_ && records_.ShowsArchive(); }
    const QString& ArchivePath() const { return archivePath_; }
    // The window shows something else now (a capture was opened).
    void Forget() { showsArchive_ = false; }

    EventPacer& Pacer() { return pacer_; }

    // How many records an opened archive shows first, while the rest are read.
    static constexpr std::uint32_t kFirstPageRecords = 4096;
    // Tests show a smaller first page.
    void SetFirstPageRecords(std::uint32_t records) { firstPageRecords_ = records; }

signals:
    // The window's records are the archive's anew: windows that keep figures over them
    // drop them.
    void RecordsReplaced();

private:
    // Reads the archive's frames; keepPosition shows the record at the navigator's
    // position and the charted entry again, else record 1 and the presented entry.
    void Load(const QString& path, bool keepPosition, const QString& statusNote);
    // The window's records are these of an archive from now on (none: an empty archive).
    void ShowArchive(std::unique_ptr<FrameRecords> records);
    // Shows the archive's records as Load says.
    void ShowRecords(bool keepPosition, int position, int entry);
    void BeginRun();
    void EndRun();

    MainWindow& window_;
    WindowRecords& records_;
    bool& reading_;
    std::optional<ReadingMark> readingMark_;
    FileChooser& chooser_;
    EventPacer pacer_;
    QString archivePath_;
    bool showsArchive_ = false;
    bool cancelRequested_ = false;
    std::uint32_t firstPageRecords_ = kFirstPageRecords;
};

}  // namespace qav1
