#pragma once

#include "decode_run.h"
#include "render_locale.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>

namespace qav1 {

class FileChooser;
class FollowCommand;
class Form1;

// How often the window got to process its events during the last run's reading, and how
// long the reading and the export took.
struct YieldStats {
    std::uint64_t eventBatches = 0;
    std::chrono::nanoseconds reading{0};    // from the start of the run to the export
    std::chrono::nanoseconds exporting{0};  // the export, which lets no events in
    // The longest stretch without events while the capture was read: from the start of
    // the run or the end of one batch to the start of the next, or to the export.
    std::chrono::nanoseconds longestGap{0};
};

// "File" > "Open": chooses a capture, decodes it into the record table while the window
// keeps answering, writes its export and presents record 1 with entry 38 charted.
class OpenCommand {
public:
    // The window processes its events at most this often while a capture is read.
    static constexpr std::chrono::milliseconds kEventInterval{10};

    OpenCommand(Form1& window, DecoderState& decoder, QString& chosenCapturePath, FileChooser& chooser,
                RenderLocale locale);

    // The command: dialog, chosen capture path, captions, status line, then the run and
    // the presentation of its records. Does nothing while a run is in progress.
    void Run();

    // The same without the dialog, for the capture chosen last (none: nothing happens):
    // "Follow Capture" switched on reads the capture again, following it.
    void Reread();

    // While "Follow Capture" is on, runs decode through it and keep the capture open.
    void SetFollowCommand(FollowCommand* follow);

    // Ends a run in progress at its next step, with no export and no presentation: the
    // program is closing.
    void Abandon() { abandonRequested_ = true; }

    bool IsRunning() const { return decoder_.runInProgress; }

    // Tests let the window in at every clock check.
    void SetEventInterval(std::chrono::nanoseconds interval) { eventInterval_ = interval; }
    const YieldStats& LastYieldStats() const { return stats_; }

    // The status-line text after a run: the path, and in plain words whether the export
    // was not written.
    static QString StatusAfterRun(const QString& capturePath, const RunResult& result);

private:
    // The run's YieldToWindow: processes the window's pending events when kEventInterval
    // has passed since the last batch, and answers Abandon once the program is closing.
    YieldAnswer YieldToWindow();
    void DecodeChosen();
    RunResult DecodeCapture();
    void NoteGap();
    void Present(const RunResult& result);

    Form1& window_;
    DecoderState& decoder_;
    QString& chosenCapturePath_;
    FileChooser& chooser_;
    RenderLocale locale_;
    FollowCommand* follow_ = nullptr;

    std::chrono::nanoseconds eventInterval_ = kEventInterval;
    bool abandonRequested_ = false;
    unsigned stepsSinceClockCheck_ = 0;
    QElapsedTimer sinceLastBatch_;
    QElapsedTimer sinceRunStart_;
    YieldStats stats_;
};

}  // namespace qav1
