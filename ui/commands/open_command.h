#pragma once

#include "decode_run.h"
#include "event_pacer.h"
#include "render_locale.h"

#include <QString>

#include <cstdint>

namespace qav1 {

class FileChooser;
class FollowCommand;
class LimitsCommand;
class MainWindow;

// "File" > "Open": chooses a capture, decodes it into the record table while the window
// keeps answering, writes its export and has the window show the decoded capture.
class OpenCommand {
public:
    // rawFrames keeps each record's frame for Raw Frame; windowReading is the window's
    // reading flag, set while this command reads.
    OpenCommand(MainWindow& window, DecoderState& decoder, RawFrameStore& rawFrames, bool& windowReading,
                QString& chosenCapturePath, FileChooser& chooser, RenderLocale locale);

    // The command: dialog, chosen capture path, captions, status line, then the run and
    // the presentation of its records. Does nothing while a run is in progress.
    void Run();

    // The command for a capture chosen without the dialog: a file dropped on the window or
    // named on the command line. The same steps as Run from the chosen capture path on.
    void OpenCapture(const QString& path);

    // The same without the dialog, for the capture chosen last (none: nothing happens):
    // "Follow Capture" switched on reads that capture again, following it.
    void Reread();

    // While "Follow Capture" is on, runs go through it, which keeps the capture open.
    void SetFollowCommand(FollowCommand* follow) { follow_ = follow; }

    // Limits in use are read again before a run when their file changed, and the status
    // line counts the records outside them after it.
    void SetLimitsCommand(LimitsCommand* limits) { limits_ = limits; }

    // Ends a run in progress at its next yield, with no export and no presentation: the
    // program is closing. An export being written is dropped; the earlier one stays.
    void Abandon() { pacer_.Abandon(); }

    // Esc during a run: the run ends at its next yield with nothing exported (the earlier
    // export stays as it was), and the window shows no capture.
    void Cancel();

    bool IsRunning() const { return windowReading_; }

    // False after an "Open" whose capture could not be opened: the window shows no records.
    bool ShowsCapture() const { return showsCapture_; }

    // How many runs were started: a run replaces whatever the window showed.
    std::uint64_t RunsStarted() const { return runsStarted_; }

    // Paces the window's events during a run; tests set its interval.
    EventPacer& Pacer() { return pacer_; }

    // The status-line text after a run: the path, and in plain words whether reading
    // stopped early, whether beacon frames were lost and whether the export was not written.
    static QString StatusAfterRun(const QString& capturePath, const RunResult& result);

private:
    void DecodeChosen();
    RunResult DecodeCapture();

    MainWindow& window_;
    DecoderState& decoder_;
    RawFrameStore& rawFrames_;
    bool& windowReading_;
    QString& chosenCapturePath_;
    FileChooser& chooser_;
    RenderLocale locale_;
    EventPacer pacer_;
    FollowCommand* follow_ = nullptr;
    LimitsCommand* limits_ = nullptr;
    bool showsCapture_ = false;
    std::uint64_t runsStarted_ = 0;
    bool cancelRequested_ = false;
};

}  // namespace qav1
