#include "open_command.h"

#include "csv_export.h"
#include "file_chooser.h"
#include "follow_command.h"
#include "limits_command.h"
#include "main_window.h"
#include "on_display.h"
#include "path_bytes.h"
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

OpenCommand::OpenCommand(MainWindow& window, DecoderState& decoder, OnDisplay& display, FileChooser& chooser,
                         FollowCommand& follow, RenderLocale locale)
    : window_(window), decoder_(decoder), display_(display), chooser_(chooser), follow_(follow),
      locale_(std::move(locale))
{
}

bool OpenCommand::IsRunning() const { return display_.IsReading(); }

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
    if (path.isEmpty()) {
        // A cancelled dialog: the window keeps showing its capture, but the chosen path
        // is forgotten, and the following of the capture before ends.
        follow_.End();
        display_.ForgetPath();
        window_.SetStatusText(QString());
        return;  // the chart keeps naming its pictures after the capture it still shows
    }
    if (!OpenNext(path))
        return;
    DecodeChosen(path);
}

void OpenCommand::OpenDropped(const QStringList& paths)
{
    if (paths.isEmpty() || IsRunning())
        return;
    OpenCapture(paths.first());
    if (paths.size() > 1 && display_.Path() == paths.first()) {
        window_.ShowPassingStatus(display_.Path() + QStringLiteral("    (") + OthersNotOpened(paths.mid(1)) +
                                      QStringLiteral(")"),
                                  display_.Path());
    }
}

void OpenCommand::Reread()
{
    if (IsRunning() || !display_.Shows(OnDisplay::Kind::Capture) || display_.Path().isEmpty())
        return;
    OpenCapture(display_.Path());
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

void OpenCommand::DecodeChosen(const QString& path)
{
    window_.setCursor(Qt::WaitCursor);
    window_.Actions().open->setEnabled(false);
    // Whether this run follows its capture is settled when it starts; the item is
    // switched again once the run is over.
    window_.Actions().follow->setEnabled(false);
    window_.Actions().cancelRun->setEnabled(true);
    cancelRequested_ = false;
    const RunResult result = DecodeCapture(path);
    window_.Actions().cancelRun->setEnabled(false);
    window_.EndRunProgress();
    window_.Actions().open->setEnabled(true);
    window_.Actions().follow->setEnabled(true);
    window_.unsetCursor();

    // A capture without a record that could not be read from its start has nothing to
    // show: the source before stays, and the line says why for a while.
    const bool nothingRead = result.outcome == RunOutcome::Completed && result.readError &&
                             result.recordCount == 0 && !display_.Shows(OnDisplay::Kind::Nothing);
    if (result.outcome != RunOutcome::Completed || nothingRead) {
        follow_.Abandon();  // read no further into records that are not on display
        display_.KeepShown();
        if (cancelRequested_) {
            window_.ShowPassingStatus(path + QStringLiteral("    (reading cancelled: nothing exported)"), path);
        } else if (nothingRead) {
            window_.ShowPassingStatus(StatusAfterRun(path, result), path);
        }
        return;  // else the program is closing
    }
    ShowCapture(path, result);
}

void OpenCommand::ShowCapture(const QString& path, const RunResult& result)
{
    if (limits_)
        limits_->BeforeOpen();
    display_.ShowCapture(path);
    runStatus_ = StatusAfterRun(path, result);
    // A followed capture may be empty so far: the note waits for the end of the reading.
    const QString noBeacons = follow_.IsFollowing() ? QString() : NoBeaconNote(result);
    window_.SetStatusText(noBeacons.isEmpty() ? runStatus_ : runStatus_ + QStringLiteral("    (") + noBeacons + u')',
                          path);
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

RunResult OpenCommand::DecodeCapture(const QString& path)
{
    // A pipe or a device has no size: the window then shows that it is busy, not how far.
    const QFileInfo capture(path);
    const std::uint64_t size = capture.isFile() ? static_cast<std::uint64_t>(capture.size()) : 0;
    window_.ShowRunProgress(0, size);
    pacer_.SetBeforeBatch([this, size] { window_.ShowRunProgress(follow_.BytesRead(), size); });
    pacer_.Start();
    // The mark stays through the whole run: an "Open" that comes through its events starts
    // nothing.
    const OnDisplay::Reading reading(display_);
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
