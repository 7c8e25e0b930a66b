#pragma once

#include "capture_recording.h"
#include "decode_run.h"
#include "event_pacer.h"
#include "growing_table.h"
#include "live_link.h"
#include "record_sink.h"
#include "render_locale.h"
#include "tnc_dialog.h"
#include "on_display.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QAction;

namespace qav1 {

class MainWindow;

// "File" > "Connect to TNC…" and "Disconnect": reads a TNC's live KISS stream (TCP or a
// serial port) into the
// record table through a LiveLink, recording every received byte in the capture file the
// user chose, which becomes the capture on display (its CSV export and TLM reports go next
// to it). It behaves as "Follow Capture" does: the counter and the chart grow, the display
// moves only when it showed the last record, and the export is rewritten at most every
// kExportInterval while records arrive and once more at the end. The status line tells
// the link's state: connecting, connected with the bytes received, or reconnecting with
// the reason. The host and port are remembered between runs.
class ConnectCommand : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kExportInterval = GrowingTable::kExportInterval;

    // display is what the window shows: the link takes it once its recording is open.
    ConnectCommand(MainWindow& window, DecoderState& decoder, OnDisplay& display, RenderLocale locale);
    ~ConnectCommand() override;

    // The two menu items, in "File" before "Exit".
    QAction* ConnectAction() const { return connectAction_; }
    QAction* DisconnectAction() const { return disconnectAction_; }

    // Tests answer in the dialog's place.
    void SetChooser(TncChooser* chooser) { chooser_ = chooser; }

    // "Connect to TNC…": asks where, opens the recording and starts the link. Does
    // nothing while a run is in progress or a link is up.
    void Run();

    // "Disconnect", and whatever ends the link (another "Open", closing the window): what
    // has arrived is read, the connection closed, the recording completed and the export
    // written.
    void End();

    bool IsConnected() const { return link_ != nullptr; }
    LinkPhase Phase() const { return link_ ? link_->Phase() : LinkPhase::Ended; }

    // Moves the link on (a connection made, bytes read, a retry due); called when its
    // socket is ready or its time has come, and by tests.
    void Poll();

    // Tests choose how often the export may be rewritten, and how long the link waits.
    void SetExportInterval(std::chrono::milliseconds interval) { growing_.SetExportInterval(interval); }
    void SetLinkOptions(const LinkOptions& options) { linkOptions_ = options; }
    int ExportsWritten() const { return growing_.ExportsWritten(); }

signals:
    // Records read from the link went into the table.
    void RecordsAdded();

private:
    void Arm();
    void Changed(const LinkEvent& event);
    void ShowLinkState();
    void Finish(const QString& why);

    MainWindow& window_;
    DecoderState& decoder_;
    OnDisplay& display_;
    QString recordingPath_;
    RenderLocale locale_;
    QAction* connectAction_ = nullptr;
    QAction* disconnectAction_ = nullptr;
    DialogTncChooser dialogChooser_;
    TncChooser* chooser_ = &dialogChooser_;
    LinkOptions linkOptions_;
    GrowingTable growing_;  // the table as the link fills it
    std::unique_ptr<CaptureRecording> recording_;
    std::unique_ptr<TableSink> sink_;  // the link's, so made before it
    std::unique_ptr<LiveLink> link_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer wake_;
    LinkEvent lastEvent_;
    QString note_;  // the link's note, if it gave one
};

}  // namespace qav1
