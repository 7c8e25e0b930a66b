#pragma once

#include "decode_run.h"
#include "decode_session.h"
#include "event_pacer.h"
#include "record_sink.h"
#include "render_locale.h"
#include "user_message.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace qav1 {

class MainWindow;

// "File" > "Follow Capture": while the item is on, the capture that "Open" decodes is
// kept open after its current end and read again as it grows (a file-system watch, and
// a poll in case the watch misses a change). New records extend the counter, the
// navigator and the chart; the window moves to the newest record only when it showed the
// last one. The export next to the capture is rewritten at most every kExportInterval
// while records arrive and once more when following ends. A capture that shrinks or is
// replaced by another file ends the following; the records so far stay.
class FollowCommand : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPollInterval{500};
    static constexpr std::chrono::milliseconds kExportInterval{5000};

    // windowReading is the window's reading flag, set while this command reads.
    FollowCommand(MainWindow& window, DecoderState& decoder, RawFrameStore& rawFrames, bool& windowReading,
                  RenderLocale locale);
    ~FollowCommand() override;

    // The check item's state: whether the next "Open" follows its capture.
    bool Wanted() const;

    // The run of an "Open" while the item is on: reads the capture to its current end and
    // writes the export as DecodeRun does, but keeps the capture open, a frame open at
    // its end held, for Begin.
    RunResult StartRun(const std::string& capturePath, const YieldToWindow& yieldToWindow,
                       const ExportStep& exportStep, const MessageSink& notify);

    // Starts watching the capture that StartRun left open. The status line keeps what the
    // run reported (a failed export, a read error) and adds that the capture is followed.
    void Begin(const QString& statusAfterRun);

    bool IsFollowing() const { return session_ != nullptr; }

    // Reads what the capture gained since the last read and shows it; called by the watch
    // and the poll, and by tests.
    void Poll();

    // Ends following: the rest of the capture is read, a frame still open is judged as
    // the end of the file judges it, the capture is closed and the export written.
    void End();

    // Ends following at once without reading or writing anything: the program is closing.
    void Abandon();

    // Tests choose how often the export may be rewritten.
    void SetExportInterval(std::chrono::milliseconds interval) { exportInterval_ = interval; }
    int ExportsWritten() const { return exportsWritten_; }

signals:
    // Records read from the grown capture went into the table.
    void RecordsAdded();

private:
    YieldAnswer Yield();
    void ShowNewRecords(std::uint32_t before, bool wasOnLast);
    void WriteExport();
    void Stop(const QString& status);
    QString CapturePathText() const;

    MainWindow& window_;
    DecoderState& decoder_;
    RawFrameStore& rawFrames_;
    bool& windowReading_;
    RenderLocale locale_;
    EventPacer pacer_;  // lets the window in while a large growth is read
    std::unique_ptr<TableSink> sink_;  // the session's, so made before it
    std::unique_ptr<DecodeSession> session_;
    QFileSystemWatcher fileWatch_;
    QTimer poll_;
    QElapsedTimer sinceExport_;
    std::chrono::milliseconds exportInterval_ = kExportInterval;
    bool exportPending_ = false;
    bool reading_ = false;        // a read is between two steps, in Yield
    bool stopRequested_ = false;  // End came through the events of a read
    int exportsWritten_ = 0;
};

}  // namespace qav1
