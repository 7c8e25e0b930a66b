#include "open_command.h"

#include "csv_export.h"
#include "file_chooser.h"
#include "follow_command.h"
#include "limits_command.h"
#include "main_window.h"
#include "path_bytes.h"
#include "reading_mark.h"
#include "user_message.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <climits>

namespace qav1 {
namespace {

QString FromSystem(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowUserMessage(QWidget* parent, const UserMessage& message)
{
    const QString caption = FromSystem(message.caption);
    const QString text = FromSystem(message.text);
    if (message.icon == UserMessage::Icon::Critical)
        QMessageBox::critical(parent, caption, text);
    else
        QMessageBox::information(parent, caption, text);
}

}  // namespace

OpenCommand::OpenCommand(MainWindow& window, DecoderState& decoder, RawFrameStore& rawFrames, bool& windowReading,
                         QString& chosenCapturePath, FileChooser& chooser, RenderLocale locale)
    : window_(window), decoder_(decoder), rawFrames_(rawFrames), windowReading_(windowReading),
      chosenCapturePath_(chosenCapturePath), chooser_(chooser), locale_(std::move(locale))
{
}

void OpenCommand::Run()
{
    // A second "Open" given through the run's own event processing starts nothing.
    if (IsRunning())
        return;

    OpenCapture(chooser_.ChooseCapture(&window_));
}

void OpenCommand::OpenCapture(const QString& path)
{
    if (IsRunning())
        return;
    // Another "Open" ends the following of the capture before it.
    if (follow_)
        follow_->End();

    chosenCapturePath_ = path;
    window_.ApplyCatalogueCaptions();
    window_.SetStatusText(chosenCapturePath_);
    if (chosenCapturePath_.isEmpty())
        return;  // the chart keeps naming its pictures after the capture it still shows
    DecodeChosen();
}

void OpenCommand::Reread()
{
    if (IsRunning() || chosenCapturePath_.isEmpty())
        return;
    if (follow_)
        follow_->End();
    window_.SetStatusText(chosenCapturePath_);
    DecodeChosen();
}

void OpenCommand::DecodeChosen()
{
    if (limits_)
        limits_->BeforeOpen();
    ++runsStarted_;
    window_.SetCapturePath(chosenCapturePath_);
    window_.ClearValueTexts();
    window_.setCursor(Qt::WaitCursor);
    window_.OpenAction()->setEnabled(false);
    // Whether this run follows its capture is settled when it starts; the item is
    // switched again once the run is over.
    window_.FollowAction()->setEnabled(false);
    window_.CancelRun()->setEnabled(true);
    cancelRequested_ = false;
    const RunResult result = DecodeCapture();
    window_.CancelRun()->setEnabled(false);
    window_.EndRunProgress();
    window_.OpenAction()->setEnabled(true);
    window_.FollowAction()->setEnabled(true);
    window_.unsetCursor();

    switch (result.outcome) {
    case RunOutcome::Abandoned:
        if (cancelRequested_) {
            // The table holds part of the capture: it is dropped, so that neither the
            // counter nor a chart of a chosen entry shows part of a capture.
            decoder_.records.Reset();
            showsCapture_ = false;
            window_.ShowNoCapture();
            window_.SetStatusText(chosenCapturePath_ + QStringLiteral("    (reading cancelled: nothing exported)"));
        }
        return;  // else the program is closing
    case RunOutcome::OpenFailed:
        showsCapture_ = false;
        window_.ShowNoCapture();
        return;
    case RunOutcome::Completed:
        break;
    }
    showsCapture_ = true;
    const QString status = StatusAfterRun(chosenCapturePath_, result);
    window_.SetStatusText(status);
    window_.ShowDecodedCapture(static_cast<int>(std::min<std::uint32_t>(result.recordCount, INT_MAX)));
    if (limits_)
        limits_->AfterOpen();
    if (follow_ && follow_->IsFollowing())
        follow_->Begin(status);
}

void OpenCommand::Cancel()
{
    if (!IsRunning())
        return;
    cancelRequested_ = true;
    pacer_.Abandon();
}

RunResult OpenCommand::DecodeCapture()
{
    // A pipe or a device has no size: the window then shows that it is busy, not how far.
    const QFileInfo capture(chosenCapturePath_);
    const std::uint64_t size = capture.isFile() ? static_cast<std::uint64_t>(capture.size()) : 0;
    window_.ShowRunProgress(0, size);
    pacer_.SetBeforeBatch([this, size] { window_.ShowRunProgress(decoder_.bytesConsumed, size); });
    pacer_.Start();
    const MessageSink showMessage = [this](const UserMessage& message) {
        // The box is answered with the normal cursor; a run that goes on gets its wait
        // cursor back.
        window_.unsetCursor();
        ShowUserMessage(&window_, message);
        window_.setCursor(Qt::WaitCursor);
    };
    const std::string capturePath = LocalPathBytes(chosenCapturePath_);
    const YieldToWindow yield = [this] { return pacer_.Yield(); };
    // The mark stays through the message box too: an "Open" that comes through its events
    // starts nothing.
    const ReadingMark reading(windowReading_);
    if (follow_ && follow_->Wanted())
        return follow_->StartRun(capturePath, yield, MakeCsvExportStep(locale_), showMessage);
    const RunResult result = DecodeRun(decoder_, capturePath, yield, MakeCsvExportStep(locale_), &rawFrames_);
    if (result.openError) showMessage(OpenErrorMessage(capturePath, *result.openError));
    return result;
}

QString OpenCommand::StatusAfterRun(const QString& capturePath, const RunResult& result)
{
    QString status = capturePath;
    if (result.readError) {
        status += QStringLiteral("    (reading stopped early at byte %1: %2; %3 records decoded)")
                      .arg(result.bytesRead)
                      .arg(FromSystem(result.readError->description))
                      .arg(result.recordCount);
    }
    if (result.beaconFramesLost > 0) {
        status += QStringLiteral("    (%1 beacon frames not decoded: out of memory)").arg(result.beaconFramesLost);
    }
    const ExportOutcome& exported = result.exportOutcome;
    if (exported.written)
        return status;
    status += QStringLiteral("    (CSV export not written");
    if (!exported.reason.empty())
        status += QStringLiteral(": ") + FromSystem(exported.reason);
    return status + QStringLiteral(")");
}

}  // namespace qav1
