#include "follow_command.h"

#include "csv_export.h"
#include "entry_chart.h"
#include "main_window.h"
#include "reading_mark.h"

#include <QAction>
#include <QFile>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <exception>

namespace qav1 {
namespace {

// The status line's note on a capture that changed under the following.
QString EndedBecause(CaptureChange change)
{
    switch (change) {
    case CaptureChange::Shrunk:
        return QStringLiteral("    (following ended: the capture became shorter)");
    case CaptureChange::Rewritten:
        return QStringLiteral("    (following ended: the capture was cut short and written anew)");
    case CaptureChange::None:
    case CaptureChange::Replaced:
        break;
    }
    return QStringLiteral("    (following ended: the capture was replaced by another file)");
}

}  // namespace

FollowCommand::FollowCommand(MainWindow& window, DecoderState& decoder, RawFrameStore& rawFrames,
                             bool& windowReading, RenderLocale locale)
    : window_(window), decoder_(decoder), rawFrames_(rawFrames), windowReading_(windowReading),
      locale_(std::move(locale))
{
    poll_.setInterval(kPollInterval);
    connect(&poll_, &QTimer::timeout, this, &FollowCommand::Poll);
    connect(&fileWatch_, &QFileSystemWatcher::fileChanged, this, &FollowCommand::Poll);
}

FollowCommand::~FollowCommand() = default;

bool FollowCommand::Wanted() const
{
    return window_.FollowAction()->isChecked();
}

YieldAnswer FollowCommand::Yield()
{
    if (stopRequested_) return YieldAnswer::Abandon;
    const YieldAnswer answer = pacer_.Yield();
    return stopRequested_ ? YieldAnswer::Abandon : answer;
}

RunResult FollowCommand::StartRun(const std::string& capturePath, const YieldToWindow& yieldToWindow,
                                  const ExportStep& exportStep, const MessageSink& notify)
{
    Abandon();
    auto sink = std::make_unique<TableSink>(decoder_.records, exportStep, &rawFrames_, &decoder_.frameBuffer);
    auto session = std::make_unique<DecodeSession>(decoder_, *sink);
    RunResult result;
    // The mark stays through the export too, which yields to the window: an "Open" or a
    // dropped capture that comes through its events starts nothing, and an End only asks
    // for a stop, so the table the export is writing out stays as it is.
    ReadingMark mark(reading_);
    ReadingMark windowMark(windowReading_);
    if (auto openError = session->Open(capturePath, true)) {
        if (notify) notify(OpenErrorMessage(capturePath, *openError));
        result.outcome = RunOutcome::OpenFailed;
        return result;
    }
    const ReadStop stop = session->ReadAvailable(yieldToWindow);
    result = session->Result();
    if (stop == ReadStop::Abandoned) {
        session->Close();
        result.outcome = RunOutcome::Abandoned;
        return result;
    }
    sink_ = std::move(sink);
    session_ = std::move(session);
    result.exportOutcome = session_->ExportSoFar(yieldToWindow);
    result.outcome = result.exportOutcome.abandoned ? RunOutcome::Abandoned : RunOutcome::Completed;
    if (result.outcome == RunOutcome::Abandoned) Abandon();
    return result;
}

void FollowCommand::Begin(const QString& statusAfterRun)
{
    if (!session_) return;
    if (stopRequested_) {
        // An End came through the events of the run: its export stands, and nothing
        // more is read.
        Abandon();
        stopRequested_ = false;
        return;
    }
    exportPending_ = false;
    sinceExport_.start();
    fileWatch_.addPath(CapturePathText());
    poll_.start();
    window_.SetStatusText(statusAfterRun + QStringLiteral("    (following)"));
}

void FollowCommand::Poll()
{
    if (!session_ || reading_) return;
    const QScrollBar& navigator = *window_.Navigator();
    const std::uint32_t before = decoder_.records.Count();
    const bool wasOnLast = before == 0 || navigator.value() >= navigator.maximum();
    FollowState state;
    {
        ReadingMark mark(reading_);
        ReadingMark windowMark(windowReading_);
        pacer_.Start();
        state = session_->Look([this] { return Yield(); });
    }
    if (decoder_.records.Count() > before) {
        ShowNewRecords(before, wasOnLast);
        exportPending_ = true;
    }
    switch (state) {
    case FollowState::Abandoned:
        if (stopRequested_) End();
        return;
    case FollowState::Changed:
        Stop(CapturePathText() + EndedBecause(session_->Change()));
        window_.FollowAction()->setChecked(false);
        return;
    case FollowState::ReadEnded: {
        const auto& error = session_->Result().readError;
        Stop(CapturePathText() + QStringLiteral("    (following ended: reading failed: ") +
             QString::fromLocal8Bit(error ? error->description.c_str() : "") + QStringLiteral(")"));
        window_.FollowAction()->setChecked(false);
        return;
    }
    case FollowState::Growing:
        break;
    }
    if (exportPending_ && std::chrono::milliseconds(sinceExport_.elapsed()) >= exportInterval_) WriteExport();
}

QString FollowCommand::CapturePathText() const
{
    return QFile::decodeName(QByteArray::fromStdString(session_->CapturePath()));
}

void FollowCommand::ShowNewRecords(std::uint32_t before, bool wasOnLast)
{
    emit RecordsAdded();
    const int count = static_cast<int>(std::min<std::uint32_t>(decoder_.records.Count(), INT_MAX));
    QScrollBar& navigator = *window_.Navigator();
    navigator.setEnabled(true);
    if (before == 0) navigator.setMinimum(1);
    navigator.setMaximum(count);
    if (wasOnLast && navigator.value() != count) {
        navigator.setValue(count);  // shows the record and writes the counter
    } else {
        window_.WriteCounter(navigator.value());
    }
    window_.PlotEntry(window_.Chart()->ChartedEntry());
}

void FollowCommand::WriteExport()
{
    const ExportOutcome outcome = CsvExport(session_->CapturePath(), decoder_.records, locale_);
    ++exportsWritten_;
    exportPending_ = false;
    sinceExport_.start();
    if (!outcome.written) {
        window_.SetStatusText(CapturePathText() + QStringLiteral("    (CSV export not written: ") + QString::fromStdString(outcome.reason) +
                              QStringLiteral(")"));
    }
}

void FollowCommand::End()
{
    if (!session_) return;
    if (reading_) {
        stopRequested_ = true;  // the read in progress stops at its next step and ends it
        return;
    }
    Stop(CapturePathText() + QStringLiteral("    (following ended)"));
}

void FollowCommand::Stop(const QString& status)
{
    poll_.stop();
    if (!fileWatch_.files().isEmpty()) fileWatch_.removePaths(fileWatch_.files());
    const QScrollBar& navigator = *window_.Navigator();
    const std::uint32_t before = decoder_.records.Count();
    const bool wasOnLast = before == 0 || navigator.value() >= navigator.maximum();
    session_->StopFollowing();
    {
        ReadingMark mark(reading_);
        ReadingMark windowMark(windowReading_);
        session_->ReadAvailable({});
    }
    session_->Close();
    if (decoder_.records.Count() > before) ShowNewRecords(before, wasOnLast);
    window_.SetStatusText(status);
    WriteExport();
    session_.reset();
    sink_.reset();
    stopRequested_ = false;
}

void FollowCommand::Abandon()
{
    poll_.stop();
    if (!fileWatch_.files().isEmpty()) fileWatch_.removePaths(fileWatch_.files());
    if (session_) session_->Close();
    session_.reset();
    sink_.reset();
}

}  // namespace qav1
