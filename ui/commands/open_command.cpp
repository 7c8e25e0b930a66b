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

// "2 other files dropped were not opened: b.kss, c.kss"
QString OthersNotOpened(const QStringList& others)
{
    QStringList names;
    for (const QString& path : others) names << QFileInfo(path).fileName();
    const QString count = others.size() == 1 ? QStringLiteral("1 other file") : QStringLiteral("%1 other files").arg(others.size());
    return QStringLiteral("%1 dropped with it not opened: %2").arg(count, names.join(QStringLiteral(", ")));
}

}  // namespace

OpenCommand::OpenCommand(MainWindow& window, DecoderState& decoder, bool& windowReading,
                         QString& chosenCapturePath, FileChooser& chooser, FollowCommand& follow, RenderLocale locale)
    : window_(window), decoder_(decoder), windowReading_(windowReading),
      chosenCapturePath_(chosenCapturePath), chooser_(chooser), follow_(follow), locale_(std::move(locale))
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
    window_.ApplyCatalogueCaptions();
    if (path.isEmpty()) {
        // A cancelled dialog: the window keeps showing its capture, but the chosen path
        // is forgotten, and the following of the capture before ends.
        follow_.End();
        chosenCapturePath_.clear();
        window_.SetStatusText(QString());
        return;  // the chart keeps naming its pictures after the capture it still shows
    }
    if (!OpenNext(path))
        return;
    chosenCapturePath_ = path;
    window_.SetStatusText(chosenCapturePath_, chosenCapturePath_);
    DecodeChosen();
}

void OpenCommand::OpenDropped(const QStringList& paths)
{
    if (paths.isEmpty() || IsRunning())
        return;
    OpenCapture(paths.first());
    if (paths.size() > 1 && chosenCapturePath_ == paths.first()) {
        window_.ShowPassingStatus(chosenCapturePath_ + QStringLiteral("    (") + OthersNotOpened(paths.mid(1)) +
                                      QStringLiteral(")"),
                                  chosenCapturePath_);
    }
}

void OpenCommand::Reread()
{
    if (IsRunning() || chosenCapturePath_.isEmpty())
        return;
    OpenCapture(chosenCapturePath_);
}

bool OpenCommand::OpenNext(const QString& path)
{
    const std::string capturePath = LocalPathBytes(path);
    const std::optional<IoError> openError = follow_.OpenNext(capturePath, MakeCsvExportStep(locale_));
    if (!openError)
        return true;
    ShowUserMessage(&window_, OpenErrorMessage(capturePath, *openError));
    window_.ShowPassingStatus(path + QStringLiteral("    (not opened: ") + FromSystem(openError->description) +
                                  QStringLiteral(")"),
                              path);
    return false;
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

    if (result.outcome != RunOutcome::Completed) {
        if (cancelRequested_) {
            // The table holds part of the capture: it is dropped, so that neither the
            // counter nor a chart of a chosen entry shows part of a capture.
            decoder_.records.Reset();
            runStatus_.clear();
            window_.ShowNoCapture();
            window_.SetStatusText(chosenCapturePath_ + QStringLiteral("    (reading cancelled: nothing exported)"),
                                  chosenCapturePath_);
        }
        return;  // else the program is closing
    }
    runStatus_ = StatusAfterRun(chosenCapturePath_, result);
    // A followed capture may be empty so far: the note waits for the end of the reading.
    const QString noBeacons = follow_.IsFollowing() ? QString() : NoBeaconNote(result);
    window_.SetStatusText(noBeacons.isEmpty() ? runStatus_ : runStatus_ + QStringLiteral("    (") + noBeacons + u')',
                          chosenCapturePath_);
    window_.ShowDecodedCapture(static_cast<int>(std::min<std::uint32_t>(result.recordCount, INT_MAX)));
    if (limits_)
        limits_->AfterOpen();
    if (follow_.IsFollowing())
        follow_.Begin(runStatus_);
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
    pacer_.SetBeforeBatch([this, size] { window_.ShowRunProgress(follow_.BytesRead(), size); });
    pacer_.Start();
    // The mark stays through the whole run: an "Open" that comes through its events starts
    // nothing.
    const ReadingMark reading(windowReading_);
    return follow_.RunNext([this] { return pacer_.Yield(); });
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

QString OpenCommand::NoBeaconNote(const RunResult& result)
{
    if (!NoBeaconFound(result))
        return {};
    return QString::fromLatin1(kNoBeaconNote) +
           QStringLiteral(" %1 bytes and %2 frames read").arg(result.bytesRead).arg(result.framesRead);
}

}  // namespace qav1
