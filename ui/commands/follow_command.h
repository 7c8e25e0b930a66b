#pragma once

#include "decode_run.h"
#include "decode_session.h"
#include "event_pacer.h"
#include "growing_table.h"
#include "record_sink.h"
#include "render_locale.h"
#include "user_message.h"
#include "on_display.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace qav1 {

class MainWindow;

// "File" > "Follow Capture" and the capture that "Open" keeps open. Every "Open" opens its
// capture here (OpenNext) and reads it here (RunNext); the capture then stays open. While
// the item is on, it is read again as it grows (a file-system watch, and a poll in case the
// watch misses a change); switched on later, following goes on from where the reading
// ended, without reading the capture again (Resume). New records extend the counter, the
// navigator and the chart, whose view stays as the user left it; the window moves to the
// newest record only when it showed the last one. The export next to the capture is
// rewritten at most every kExportInterval while records arrive and once more when
// following ends. A capture that shrinks or is replaced by another file ends the
// following; the records so far stay.
class FollowCommand : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPollInterval{500};
    static constexpr std::chrono::milliseconds kExportInterval = GrowingTable::kExportInterval;

    // display is what the window shows; this command reads into its table.
    FollowCommand(MainWindow& window, DecoderState& decoder, OnDisplay& display, RenderLocale locale);
    ~FollowCommand() override;

    // The check item's state: whether the next "Open" follows its capture.
    bool Wanted() const;

    // The first step of an "Open": opens the capture, to be followed when the item is on.
    // A capture that cannot be opened changes nothing: the capture before stays on
    // display, open and followed as it was. Once the new one is open, the one before is
    // let go (a following ends and writes its export) and the record table is emptied,
    // its records set aside on display until the new capture shows its own.
    std::optional<IoError> OpenNext(const std::string& capturePath, ExportStep exportStep);

    // The run of the capture OpenNext opened. Followed, it is read to its current end and
    // the export written, a frame open at its end held, for Begin; otherwise it is read to
    // its end as DecodeRun reads it, and kept open for Resume. An abandoned run lets the
    // capture go.
    RunResult RunNext(const YieldToWindow& yieldToWindow);

    // Starts watching the capture that RunNext or Resume left followed. The status line
    // keeps what the run reported (a failed export, a read error) and adds that the
    // capture is followed.
    void Begin(const QString& statusAfterRun);

    // "Follow Capture" switched on while a capture is open: following goes on from where
    // its reading ended, without reading it again, and Begin(statusAfterRun) runs. False
    // when there is nothing to go on from (no capture kept open, a read that failed, a
    // capture that changed): it must then be read again.
    bool Resume(const QString& statusAfterRun);

    bool IsFollowing() const { return session_ != nullptr && following_; }

    // How far the capture kept open has been read, in bytes; 0 with none.
    std::uint64_t BytesRead() const { return session_ ? session_->BytesConsumed() : 0; }

    // Reads what the capture gained since the last read and shows it; called by the watch
    // and the poll, and by tests.
    void Poll();

    // Ends following: the rest of the capture is read, a frame still open is judged as
    // the end of the file judges it and the export written; the capture stays open, so
    // that following can resume.
    void End();

    // Lets the capture go at once without reading or writing anything: the program is
    // closing, or a run was abandoned.
    void Abandon();

    // Tests choose how often the export may be rewritten.
    void SetExportInterval(std::chrono::milliseconds interval) { growing_.SetExportInterval(interval); }
    int ExportsWritten() const { return growing_.ExportsWritten(); }

signals:
    // Records read from the grown capture went into the table.
    void RecordsAdded();

private:
    // Ends following with status on the status line; the capture stays open or is let go.
    void Stop(const QString& status, AfterFinish after);
    void StopWatching();
    QString CapturePathText() const;

    MainWindow& window_;
    DecoderState& decoder_;
    OnDisplay& display_;
    GrowingTable growing_;  // the table as the capture grows
    std::unique_ptr<RecordSink> sink_;  // the session's, so made before it
    std::unique_ptr<DecodeSession> session_;  // the capture on display, open
    bool following_ = false;
    QFileSystemWatcher fileWatch_;
    QTimer poll_;
};

}  // namespace qav1
