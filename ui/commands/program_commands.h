#pragma once

#include "archive_command.h"
#include "connect_command.h"
#include "follow_command.h"
#include "limits_command.h"
#include "open_command.h"
#include "satnogs_commands.h"
#include "tlm_report.h"
#include "tool_windows.h"
#include "window_records.h"

#include <QObject>

class QSettings;

namespace qav1 {

// Connects the main window's menu commands to what they do: "Open", "Follow Capture",
// "Connect to TNC…", "Open Archive…", "Import into Archive…", "Limits…", "Exit", "Write TLM
// File", "Board Layout", "Info" and the "View" menu's windows and steps. Only one of
// "Open", "Follow Capture" and "Connect to TNC…" reads at a time. It keeps the records on
// display (the table's, or an archive's as frames) and the raw frame of every record for
// the "Raw Frame" window. Closing the main window ends the program
// as "Exit" does: a run in progress is abandoned and the secondary windows close.
class ProgramCommands : public QObject {
    Q_OBJECT

public:
    // settings, when given, keep what the program remembers from one start to the next
    // (the limits file); without them nothing is remembered.
    ProgramCommands(MainWindow& window, DecoderState& decoder, QString& chosenCapturePath, FileChooser& chooser,
                    RenderLocale locale, QSettings* settings = nullptr);
    ~ProgramCommands() override;

    OpenCommand& Open() { return open_; }
    FollowCommand& Follow() { return follow_; }
    ConnectCommand& Connect() { return connect_; }
    ArchiveCommand& Archive() { return archive_; }
    ToolWindows& Windows() { return windows_; }
    LimitsCommand& Limits() { return limits_; }
    SatnogsCommands& Satnogs() { return satnogs_; }
    // The records on display, and the frames they were decoded from.
    const WindowRecords& Records() const { return records_; }

    // "Write TLM File": the report of the record on display next to the chosen capture, or
    // the archive on display; the outcome goes to the status line.
    TlmOutcome WriteTlmFile();

    // "Exit": closes the main window, which ends the program.
    void Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& window_;
    const QString& chosenCapturePath_;
    const RenderLocale locale_;
    WindowRecords records_;  // the records on display, and each record's frame
    bool reading_ = false;     // a capture is being read: see ReadingMark
    FollowCommand follow_;     // made before the "Open" that opens captures through it
    OpenCommand open_;
    ConnectCommand connect_;
    ArchiveCommand archive_;
    ToolWindows windows_;
    LimitsCommand limits_;
    SatnogsCommands satnogs_;  // pull and share: the station's settings, the archive on display
};

}  // namespace qav1
