#pragma once

#include "follow_command.h"
#include "open_command.h"
#include "secondary_windows.h"
#include "tlm_report.h"

#include <QObject>

namespace qav1 {

// Connects the main window's menu commands to what they do: "Open", "Exit",
// "Write TLM File", "Board Layout" and "Info". Closing the main window ends the program
// as "Exit" does: a run in progress is abandoned and the secondary windows close.
class ProgramCommands : public QObject {
    Q_OBJECT

public:
    ProgramCommands(Form1& window, DecoderState& decoder, QString& chosenCapturePath, FileChooser& chooser,
                    RenderLocale locale);

    OpenCommand& Open() { return open_; }
    FollowCommand& Follow() { return follow_; }
    SecondaryWindows& Windows() { return windows_; }

    // "Write TLM File": the report of the window's texts next to the chosen capture; the
    // outcome goes to the status line.
    TlmOutcome WriteTlmFile();

    // "Exit": closes the main window, which ends the program.
    void Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Form1& window_;
    const QString& chosenCapturePath_;
    OpenCommand open_;
    FollowCommand follow_;
    SecondaryWindows windows_;
};

}  // namespace qav1
