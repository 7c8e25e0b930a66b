#include "follow_command.h"

#include "csv_export.h"
#include "entry_chart.h"
#include "growing_table.h"
#include "main_window.h"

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

// The window's sink: the record table, emptied only once the capture it is for has
// opened (Start), so that a capture that cannot be opened leaves the table as it was.
// The records on display are set aside first and stay on display.
class WindowTableSink final : public RecordSink {
public:
    WindowTableSink(DecoderState& decoder, OnDisplay& display, ExportStep exportStep)
        : decoder_(decoder), display_(display), exportStep_(std::move(exportStep))
    {
    }
    void Start()
    {
        display_.BeginTableRead();
        table_.emplace(decoder_.records, std::move(exportStep_), &display_.Records().TableFrames(),
                       &decoder_.frameBuffer);
    }
    TelemetryRecord* NextRecord() override { return table_->NextRecord(); }
    void RecordDecoded() override { table_->RecordDecoded(); }
    ExportOutcome Finish(const std::string& capturePath, const ExportContext& context) override
    {
        return table_->Finish(capturePath, context);
    }

private:
    DecoderState& decoder_;
    OnDisplay& display_;
    ExportStep exportStep_;
    std::optional<TableSink> table_;
};

}  // namespace

FollowCommand::FollowCommand(MainWindow& window, DecoderState& decoder, OnDisplay& display, RenderLocale locale)
    : window_(window), decoder_(decoder), display_(display), locale_(std::move(locale))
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

std::optional<IoError> FollowCommand::OpenNext(const std::string& capturePath, ExportStep exportStep)
{
    auto sink = std::make_unique<WindowTableSink>(decoder_, display_, std::move(exportStep));
    auto session = std::make_unique<DecodeSession>(decoder_, *sink);
    if (auto openError = session->Open(capturePath, Wanted())) return openError;
    End();
    Abandon();
    sink->Start();
    sink_ = std::move(sink);
    session_ = std::move(session);
    return std::nullopt;
}

RunResult FollowCommand::RunNext(const YieldToWindow& yieldToWindow)
{
    RunResult result;
    result.outcome = RunOutcome::Abandoned;
    if (!session_) return result;
    // The mark stays through the export too, which yields to the window: an "Open" or a
    // dropped capture that comes through its events starts nothing, and an End only asks
    // for a stop, so the table the export is writing out stays as it is.
    ReadingMark mark(reading_);
    const OnDisplay::Reading windowMark(display_);
    if (!session_->Following()) {
        result = session_->Finish(yieldToWindow, AfterFinish::KeepOpen);
    } else if (session_->ReadAvailable(yieldToWindow) != ReadStop::Abandoned) {
        following_ = true;
        result = session_->Result();
        result.exportOutcome = session_->ExportSoFar(yieldToWindow);
        result.outcome = result.exportOutcome.abandoned ? RunOutcome::Abandoned : RunOutcome::Completed;
    }
    if (result.outcome == RunOutcome::Abandoned) Abandon();
    return result;
}

void FollowCommand::Begin(const QString& statusAfterRun)
{
    if (!IsFollowing()) return;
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

bool FollowCommand::Resume(const QString& statusAfterRun)
{
    if (!session_ || following_ || reading_ || !session_->ResumeFollowing()) return false;
    following_ = true;
    Begin(statusAfterRun);
    return true;
}

void FollowCommand::Poll()
{
    if (!IsFollowing() || reading_) return;
    const std::uint32_t before = decoder_.records.Count();
    const bool wasOnLast = ShowsLastRecord(window_, before);
    FollowState state;
    {
        ReadingMark mark(reading_);
        const OnDisplay::Reading windowMark(display_);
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
        Stop(CapturePathText() + EndedBecause(session_->Change()), AfterFinish::Close);
        window_.FollowAction()->setChecked(false);
        return;
    case FollowState::ReadEnded: {
        const auto& error = session_->Result().readError;
        Stop(CapturePathText() + QStringLiteral("    (following ended: reading failed: ") +
                 QString::fromLocal8Bit(error ? error->description.c_str() : "") + QStringLiteral(")"),
             AfterFinish::Close);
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
    ShowAddedRecords(window_, decoder_.records, before, wasOnLast);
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
    if (!IsFollowing()) return;
    if (reading_) {
        stopRequested_ = true;  // the read in progress stops at its next step and ends it
        return;
    }
    Stop(CapturePathText() + QStringLiteral("    (following ended)"), AfterFinish::KeepOpen);
}

void FollowCommand::StopWatching()
{
    poll_.stop();
    if (!fileWatch_.files().isEmpty()) fileWatch_.removePaths(fileWatch_.files());
}

void FollowCommand::Stop(const QString& status, AfterFinish after)
{
    StopWatching();
    const std::uint32_t before = decoder_.records.Count();
    const bool wasOnLast = ShowsLastRecord(window_, before);
    session_->StopFollowing();
    {
        ReadingMark mark(reading_);
        const OnDisplay::Reading windowMark(display_);
        session_->ReadAvailable({});
    }
    following_ = false;
    if (after == AfterFinish::Close) session_->Close();
    if (decoder_.records.Count() > before) ShowNewRecords(before, wasOnLast);
    window_.SetStatusText(status);
    WriteExport();
    if (after == AfterFinish::Close) {
        session_.reset();
        sink_.reset();
    }
    stopRequested_ = false;
}

void FollowCommand::Abandon()
{
    StopWatching();
    if (session_) session_->Close();
    session_.reset();
    sink_.reset();
    following_ = false;
}

}  // namespace qav1
