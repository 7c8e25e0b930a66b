#include "open_command.h"

#include "csv_export.h"
#include "file_chooser.h"
#include "follow_command.h"
#include "main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <climits>
#include <exception>
#include <functional>

namespace qav1 {
namespace {

// The entry every completed "Open" chooses, shows highlighted and charts.
constexpr int kPresentedEntry = 38;

// The clock is read only every few reader steps; a step takes microseconds.
constexpr unsigned kStepsPerClockCheck = 8;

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

OpenCommand::OpenCommand(Form1& window, DecoderState& decoder, QString& chosenCapturePath,
                         FileChooser& chooser, RenderLocale locale)
    : window_(window), decoder_(decoder), chosenCapturePath_(chosenCapturePath), chooser_(chooser),
      locale_(std::move(locale))
{
}

void OpenCommand::Run()
{
    // A second "Open" given through the run's own event processing starts nothing.
    if (IsRunning())
        return;
    // Another "Open" ends the following of the capture before it.
    if (follow_)
        follow_->End();

    chosenCapturePath_ = chooser_.ChooseCapture(&window_);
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

void OpenCommand::SetFollowCommand(FollowCommand* follow)
{
    follow_ = follow;
    if (follow_)
        follow_->SetYield([this] { return YieldToWindow(); });
}

void OpenCommand::DecodeChosen()
{
    window_.SetCapturePath(chosenCapturePath_);
    window_.ClearValueTexts();
    window_.setCursor(Qt::WaitCursor);
    window_.MenuFileOpen()->setEnabled(false);
    const RunResult result = DecodeCapture();
    window_.MenuFileOpen()->setEnabled(true);
    window_.unsetCursor();

    if (result.outcome != RunOutcome::Completed)
        return;  // the capture could not be opened, or the program is closing
    window_.SetStatusText(StatusAfterRun(chosenCapturePath_, result));
    Present(result);
    if (follow_ && follow_->IsFollowing())
        follow_->Begin();
}

RunResult OpenCommand::DecodeCapture()
{
    abandonRequested_ = false;
    stepsSinceClockCheck_ = 0;
    stats_ = {};
    sinceLastBatch_.start();
    sinceRunStart_.start();

    const ExportStep exportCsv = MakeCsvExportStep(locale_);
    // Reading ends where the export begins: the last stretch without events is noted.
    const ExportStep exportAfterReading = [this, &exportCsv](const std::string& capture, const RecordTable& table) {
        NoteGap();
        stats_.reading = std::chrono::nanoseconds(sinceRunStart_.nsecsElapsed());
        QElapsedTimer exporting;
        exporting.start();
        ExportOutcome outcome = exportCsv(capture, table);
        stats_.exporting = std::chrono::nanoseconds(exporting.nsecsElapsed());
        return outcome;
    };
    const MessageSink showMessage = [this](const UserMessage& message) {
        // The box is answered with the normal cursor; a run that goes on gets its wait
        // cursor back.
        window_.unsetCursor();
        ShowUserMessage(&window_, message);
        window_.setCursor(Qt::WaitCursor);
    };
    const std::string capture = QFile::encodeName(chosenCapturePath_).toStdString();
    const qav1::YieldToWindow yield = [this] { return YieldToWindow(); };
    if (follow_ && follow_->Wanted())
        return follow_->StartRun(capture, yield, exportAfterReading, showMessage);
    return DecodeRun(decoder_, capture, yield, exportAfterReading, showMessage);
}

YieldAnswer OpenCommand::YieldToWindow()
{
    if (!abandonRequested_ && ++stepsSinceClockCheck_ >= kStepsPerClockCheck) {
        stepsSinceClockCheck_ = 0;
        // The first check of a run always lets the window in.
        if (stats_.eventBatches == 0 || std::chrono::nanoseconds(sinceLastBatch_.nsecsElapsed()) >= eventInterval_) {
            NoteGap();
            QCoreApplication::processEvents();
            ++stats_.eventBatches;
            sinceLastBatch_.start();
        }
    }
    return abandonRequested_ ? YieldAnswer::Abandon : YieldAnswer::Continue;
}

void OpenCommand::NoteGap()
{
    stats_.longestGap = std::max(stats_.longestGap, std::chrono::nanoseconds(sinceLastBatch_.nsecsElapsed()));
}

void OpenCommand::Present(const RunResult& result)
{
    const int count = static_cast<int>(std::min<std::uint32_t>(result.recordCount, INT_MAX));
    QScrollBar& navigator = *window_.HScroll1();
    // Steps 9 to 15 of the command. A capture without beacon frames shows "#0 / 0", empty
    // boxes and an empty chart, with the navigator left disabled at position 0.
    const std::array<std::function<void()>, 7> steps = {
        [&] { navigator.setEnabled(count > 0); },
        [&] { window_.unsetCursor(); },
        [&] {
            // The navigator goes back to record 1 first, so the counter names the record shown.
            if (count > 0) {
                navigator.setMinimum(1);
                navigator.setValue(1);
            }
            window_.WriteCounter(count > 0 ? navigator.value() : 0);
        },
        [&] {
            if (count > 0)
                navigator.setMaximum(count);
            else
                navigator.setRange(0, 0);
        },
        [&] { window_.ChooseEntry(kPresentedEntry); },
        [&] {
            if (count > 0)
                window_.ShowRecord(1);
        },
        [&] { window_.PlotEntry(kPresentedEntry); },
    };
    for (const auto& step : steps) {
        try {
            step();
        } catch (const std::exception&) {
            // Once a frame was accepted, a failing step is skipped without a message.
            if (!result.continueOnFailure)
                throw;
        }
    }
}

QString OpenCommand::StatusAfterRun(const QString& capturePath, const RunResult& result)
{
    const ExportOutcome& exported = result.exportOutcome;
    if (exported.written)
        return capturePath;
    QString status = capturePath + QStringLiteral("    (CSV export not written");
    if (!exported.reason.empty())
        status += QStringLiteral(": ") + QString::fromStdString(exported.reason);
    return status + QStringLiteral(")");
}

}  // namespace qav1
