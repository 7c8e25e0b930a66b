#pragma once

#include "archive_command.h"
#include "chart_picture_command.h"
#include "connect_command.h"
#include "follow_command.h"
#include "limits_command.h"
#include "on_display.h"
#include "open_command.h"
#include "satnogs_commands.h"
#include "span_export_command.h"
#include "tlm_report.h"
#include "tool_windows.h"

#include <QObject>

class QSettings;

namespace qav1 {

// Connects the main window's menu commands to what they do: "Open", "Follow Capture",
// "Connect to TNC…", "Open Archive…", "Import into Archive…", "Limits…", "Exit", "Write TLM
// File", "Board Layout", "Info" and the "View" menu's windows and steps, and the chart's
// "Copy chart", "Save chart as PNG…" and "Export Span…". It keeps what is
// on display (OnDisplay: a capture, a link or an archive, its records and the raw frame of
// every record); only one command reads at a time, and a new source ends the reading of
// the one before. Closing the main window ends the program as "Exit" does: a run in
// progress is abandoned and the secondary windows close.
class ProgramCommands : public QObject {
    Q_OBJECT

public:
    // settings, when given, keep what the program remembers from one start to the next
    // (the limits file); without them nothing is remembered.
    ProgramCommands(MainWindow& window, DecoderState& decoder, FileChooser& chooser, RenderLocale locale,
                    QSettings* settings = nullptr);
    ~ProgramCommands() override;

    OpenCommand& Open() { return open_; }
    FollowCommand& Follow() { return follow_; }
    ConnectCommand& Connect() { return connect_; }
    ArchiveCommand& Archive() { return archive_; }
    ToolWindows& Windows() { return windows_; }
    LimitsCommand& Limits() { return limits_; }
    ChartPictureCommand& ChartPicture() { return picture_; }
    SpanExportCommand& SpanExport() { return spanExport_; }
    SatnogsCommands& Satnogs() { return satnogs_; }
    // What is on display: its kind, path and records, with the frames they were decoded from.
    const OnDisplay& Display() const { return display_; }
    const WindowRecords& Records() const { return display_.Records(); }

    // "Write TLM File": the report of the record on display next to the capture, the
    // link's recording or the archive on display; the outcome goes to the status line.
    TlmOutcome WriteTlmFile();

    // "Exit": closes the main window, which ends the program.
    void Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // "Follow Capture" switched on or off.
    void FollowToggled(bool on);
    // Before another source is read: a link and a following end, so that the table holds
    // only the records of what is on display.
    void EndLiveReading();

    MainWindow& window_;
    const RenderLocale locale_;
    OnDisplay display_;
    FollowCommand follow_;     // made before the "Open" that opens captures through it
    OpenCommand open_;
    ConnectCommand connect_;
    ArchiveCommand archive_;
    ToolWindows windows_;
    LimitsCommand limits_;
    ChartPictureCommand picture_;
    SpanExportCommand spanExport_;
    SatnogsCommands satnogs_;  // pull and share: the station's settings, the archive on display
};

}  // namespace qav1
