#pragma once

#include "decode_run.h"
#include "event_pacer.h"
#include "on_display.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // display is what the window shows: an archive read whole takes it.
    ArchiveCommand(MainWindow& window, OnDisplay& display, FileChooser& chooser);

    // "Open Archive…": the dialog, then OpenArchive. Does nothing while the window reads.
    void RunOpen();
    // Reads and shows the archive at path. A file that is no archive of ours is left as it
    // was; the status line says why, and the window shows what it showed before.
    void OpenArchive(const QString& path);

    // "Import into Archive…": the archive (the open one, else the dialog's), the sources'
    // dialog, then ImportSources.
    void RunImport();
    // Imports each source into the archive at path, then shows that archive; the status
    // line sums up each source.
    void ImportSources(const QString& archivePath, const QStringList& sources);

    // The station whose receptions the imported captures are (its callsign); none: unknown.
    void SetStation(std::optional<std::string> station) { station_ = std::move(station); }

    // Reads the archive on display again (it has grown), at the beacon shown.
    void Reload(const QString& statusNote);

    // Esc: the run in progress ends at its next yield; the window shows what it showed
    // before.
    void Cancel();
    // The program is closing: a run in progress ends at its next yield.
    void Abandon() { pacer_.Abandon(); }

    // Whether the window shows the records of an archive, and which. A capture or a link
    // that has put its records on display since shows instead.
    bool ShowsArchive() const { return display_.Shows(OnDisplay::Kind::Archive); }
    const QString& ArchivePath() const { return display_.Path(); }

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
    // Where the window stood in the archive on display: the frame of the record shown
    // and the charted entry.
    struct Place {
        std::vector<std::uint8_t> frame;
        int entry = 0;
    };
    // Reads the archive's frames; a place shows the record of that frame and the charted
    // entry again, else record 1 and the presented entry.
    void Load(const QString& path, const std::optional<Place>& place, const QString& statusNote);
    // The beacon on display and the charted entry, while an archive is shown.
    std::optional<Place> PlaceShown() const;
    // The archive's records, read whole, take the display.
    void ShowArchive(const QString& path, std::unique_ptr<FrameRecords> records);
    // Shows the archive's records as Load says.
    void ShowRecords(const std::optional<Place>& place);
    void BeginRun();
    void EndRun();

    MainWindow& window_;
    OnDisplay& display_;
    std::optional<OnDisplay::Reading> readingMark_;
    FileChooser& chooser_;
    EventPacer pacer_;
    bool cancelRequested_ = false;
    std::optional<std::string> station_;
    std::uint32_t firstPageRecords_ = kFirstPageRecords;
};

}  // namespace qav1
