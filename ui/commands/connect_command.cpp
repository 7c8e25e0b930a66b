#include "connect_command.h"

#include "csv_export.h"
#include "main_window.h"
#include "path_bytes.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace qav1 {

namespace {

QString FromSystem(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString Seconds(std::chrono::milliseconds wait)
{
    return QString::number((wait.count() + 999) / 1000) + QStringLiteral(" s");
}

}  // namespace

ConnectCommand::ConnectCommand(MainWindow& window, DecoderState& decoder, OnDisplay& display, RenderLocale locale)
    : window_(window), decoder_(decoder), display_(display), locale_(locale),
      growing_(window, decoder.records, display, std::move(locale), GrowingTable::StopCuts::Nothing)
{
    connect(&growing_, &GrowingTable::RecordsAdded, this, &ConnectCommand::RecordsAdded);
    connectAction_ = new QAction(QStringLiteral("&Connect to TNC…"), &window_);
    connectAction_->setObjectName(QStringLiteral("ConnectAction"));
    disconnectAction_ = new QAction(QStringLiteral("&Disconnect"), &window_);
    disconnectAction_->setObjectName(QStringLiteral("DisconnectAction"));
    disconnectAction_->setEnabled(false);
    window_.Actions().fileMenu->insertAction(window_.Actions().exit, connectAction_);
    window_.Actions().fileMenu->insertAction(window_.Actions().exit, disconnectAction_);
    // "Connect to TNC…" is connected by the program's commands, which end what the window
    // is reading first.
    connect(disconnectAction_, &QAction::triggered, this, &ConnectCommand::End);
    wake_.setSingleShot(true);
    connect(&wake_, &QTimer::timeout, this, &ConnectCommand::Poll);
}

ConnectCommand::~ConnectCommand()
{
    // The notifier goes before the link closes its socket.
    notifier_.reset();
    link_.reset();
}

void ConnectCommand::Run()
{
    if (display_.IsReading() || link_) return;
    const std::optional<TncChoice> choice = chooser_->ChooseTnc(&window_, RememberedTnc());
    if (!choice) return;
    RememberTnc(*choice);

    const QString recordingPath = choice->recordingPath;
    auto recording = std::make_unique<CaptureRecording>();
    if (!recording->Open(LocalPathBytes(recordingPath))) {
        // Nothing to show: what the window showed stays, and the line says why for a while.
        window_.ShowPassingStatus(recordingPath +
                                      QStringLiteral("    (not connected: the recording cannot be written: ") +
                                      FromSystem(recording->Failure()) + QStringLiteral(")"),
                                  recordingPath);
        return;
    }
    recording_ = std::move(recording);
    // The link takes the display at once: its state is what it has to show.
    recordingPath_ = recordingPath;
    display_.ShowLink(recordingPath_);
    sink_ = std::make_unique<TableSink>(decoder_.records, MakeCsvExportStep(locale_), &display_.Records().TableFrames(),
                                        &decoder_.frameBuffer);
    window_.ShowDecodedCapture(0);
    LiveLink::Hooks hooks;
    hooks.record = [this](std::span<const std::uint8_t> bytes) { return recording_->Write(bytes); };
    hooks.changed = [this](const LinkEvent& event) { Changed(event); };
    hooks.note = [this](const std::string& note) { note_ = FromSystem(note); };
    note_.clear();
    const LinkAddress address =
        choice->device.isEmpty()
            ? LinkAddress{.host = choice->host.toStdString(), .port = static_cast<std::uint16_t>(choice->port)}
            : LinkAddress{.host = {},
                          .port = 0,
                          .device = LocalPathBytes(choice->device),
                          .baud = static_cast<std::uint32_t>(choice->baud)};
    // The name is looked up on a thread of the link's own: the window never waits for it.
    link_ = std::make_unique<LiveLink>(decoder_, *sink_, address, linkOptions_, std::move(hooks));
    growing_.Begin();
    connectAction_->setEnabled(false);
    disconnectAction_->setEnabled(true);
    link_->Start();
    if (link_->Phase() == LinkPhase::Ended) {
        Finish(FromSystem(lastEvent_.reason));
        return;
    }
    Arm();
}

void ConnectCommand::Changed(const LinkEvent& event)
{
    lastEvent_ = event;
    if (event.phase != LinkPhase::Ended) ShowLinkState();
}

void ConnectCommand::ShowLinkState()
{
    const QString where = QString::fromStdString(link_->Address().Text());
    QString state;
    switch (lastEvent_.phase) {
    case LinkPhase::Connecting:
        state = QStringLiteral("connecting to %1…").arg(where);
        break;
    case LinkPhase::Connected:
        state = QStringLiteral("connected to %1, %2 bytes received").arg(where).arg(link_->Totals().bytesReceived);
        break;
    case LinkPhase::WaitingToRetry:
        state = QStringLiteral("reconnecting to %1 in %2: %3")
                    .arg(where, Seconds(lastEvent_.retryIn), FromSystem(lastEvent_.reason));
        break;
    case LinkPhase::Ended:
        return;
    }
    // The note on a connection without KISS frames stays in view while the link lasts.
    if (!note_.isEmpty()) state += QStringLiteral("; ") + note_;
    window_.SetStatusText(recordingPath_ + QStringLiteral("    (") + state + QStringLiteral(")"));
}

void ConnectCommand::Arm()
{
    const LinkWait wait = link_->NextWait();
    const QSocketNotifier::Type type = wait.writable ? QSocketNotifier::Write : QSocketNotifier::Read;
    if (notifier_ && (wait.descriptor < 0 || notifier_->socket() != wait.descriptor || notifier_->type() != type)) {
        // Poll may have come from this very notifier: it goes once its signal is over.
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
    if (wait.descriptor >= 0 && !notifier_) {
        notifier_ = std::make_unique<QSocketNotifier>(wait.descriptor, type);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &ConnectCommand::Poll);
    }
    if (notifier_) notifier_->setEnabled(true);
    wake_.start(std::max(wait.atMost, std::chrono::milliseconds(0)));
}

void ConnectCommand::Poll()
{
    if (!link_ || growing_.IsReading()) return;
    wake_.stop();
    if (notifier_) notifier_->setEnabled(false);
    // A "Disconnect" that comes through the events of a read does not cut the read short:
    // a look at the stream ends after a bounded block by itself, and then what has arrived
    // is read to the end, so that the records are those of the recording.
    growing_.Read([this](const YieldToWindow& yield) { link_->Advance(yield); });
    if (growing_.StopAsked()) {
        Finish(QString());
        return;
    }
    if (link_->Phase() == LinkPhase::Ended) {
        // A recording that cannot be written, or a device that can never be a link, ends
        // a link of the window by itself.
        Finish(lastEvent_.refused ? FromSystem(lastEvent_.reason)
                                  : QStringLiteral("the recording could not be written: ") +
                                        FromSystem(recording_->Failure()));
        return;
    }
    ShowLinkState();
    growing_.WriteWhenDue(LocalPathBytes(recordingPath_), recordingPath_);
    Arm();
}

void ConnectCommand::End()
{
    if (!link_) return;
    if (growing_.IsReading()) {
        growing_.AskStop();  // the read in progress ends it once it returns
        return;
    }
    Finish(QString());
}

void ConnectCommand::Finish(const QString& why)
{
    wake_.stop();
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
    growing_.Read([this](const YieldToWindow& yield) { link_->Stop(yield); }, GrowingTable::Pace::AtOnce);
    const QString where = QString::fromStdString(link_->Address().Text());
    QString status = recordingPath_ + (why.isEmpty() ? QStringLiteral("    (disconnected from %1)").arg(where)
                                                         : QStringLiteral("    (link to %1 ended: %2)").arg(where, why));
    if (!recording_->Close() && why.isEmpty()) {
        status += QStringLiteral("    (recording not complete: ") + FromSystem(recording_->Failure()) + QStringLiteral(")");
    }
    window_.SetStatusText(status);
    growing_.WriteExport(LocalPathBytes(recordingPath_), recordingPath_);
    link_.reset();
    sink_.reset();
    recording_.reset();
    growing_.Begin();  // no stop asked for any more
    connectAction_->setEnabled(true);
    disconnectAction_->setEnabled(false);
}

}  // namespace qav1
