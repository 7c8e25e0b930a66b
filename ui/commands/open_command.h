#pragma once

#include "decode_run.h"
#include "event_pacer.h"
#include "render_locale.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace qav1 {

class FileChooser;
class FollowCommand;
class LimitsCommand;
class MainWindow;
class OnDisplay;

// "File" > "Open": chooses a capture, decodes it into the record table while the window
// keeps answering, writes its export and has the window show the decoded capture. The
// capture is opened through the follow command, which keeps it open afterwards. Until the
// run is over, the window shows what it showed before, status line included; a run that
// is cancelled, or that cannot read a single record of its capture, leaves it there.
class OpenCommand {
public:
    // display is what the window shows, which a decoded capture replaces.
    OpenCommand(MainWindow& window, DecoderState& decoder, OnDisplay& display, FileChooser& chooser,
                FollowCommand& follow, RenderLocale locale);

    // The command: dialog, chosen capture path, captions, status line, then the run and
    // the presentation of its records. Does nothing while a run is in progress.
    void Run();

    // The command for a capture chosen without the dialog: a file dropped on the window or
    // named on the command line. The same steps as Run from the chosen capture path on. A
    // capture that cannot be opened leaves the capture on display as it was; the status
    // line says what could not be opened and why.
    void OpenCapture(const QString& path);

    // Files dropped on the window: the first is opened; the status line names the others,
    // which are not.
    void OpenDropped(const QStringList& paths);

    // The same without the dialog, for the capture on display (none, or a link or an
    // archive on display: nothing happens): "Follow Capture" switched on reads that capture
    // again, following it, when the capture kept open cannot simply be followed on.
    void Reread();

    // Limits in use are read again before a run when their file changed, and the status
    // line counts the records outside them after it.
    void SetLimitsCommand(LimitsCommand* limits) { limits_ = limits; }

    // Ends a run in progress at its next yield, with no export and no presentation: the
    // program is closing. An export being written is dropped; the earlier one stays.
    void Abandon() { pacer_.Abandon(); }

    // Esc during a run: the run ends at its next yield with nothing exported (the earlier
    // export stays as it was), and the window shows what it showed before the run.
    void Cancel();

    bool IsRunning() const;

    // The status line's text after the last completed run, without the passing notes.
    const QString& RunStatus() const { return runStatus_; }

    // Paces the window's events during a run; tests set its interval.
    EventPacer& Pacer() { return pacer_; }

    // The status-line text after a run: the path, and in plain words whether reading
    // stopped early, whether beacon frames were lost and whether the export was not written.
    static QString StatusAfterRun(const QString& capturePath, const RunResult& result);

    // The note for a capture read to its end without a single beacon frame, in the words
    // of qav1-decode, with the bytes and frames read: empty when beacon frames were found.
    static QString NoBeaconNote(const RunResult& result);

private:
    bool OpenNext(const QString& path);
    void DecodeChosen(const QString& path);
    RunResult DecodeCapture(const QString& path);
    // The run's capture takes the display.
    void ShowCapture(const QString& path, const RunResult& result);

    MainWindow& window_;
    DecoderState& decoder_;
    OnDisplay& display_;
    FileChooser& chooser_;
    FollowCommand& follow_;
    RenderLocale locale_;
    EventPacer pacer_;
    LimitsCommand* limits_ = nullptr;
    QString runStatus_;
    bool cancelRequested_ = false;
};

}  // namespace qav1
