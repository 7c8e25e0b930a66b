#include "follow_command.h"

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
    : window_(window), decoder_(decoder), display_(display),
      growing_(window, decoder.records, display, std::move(locale), GrowingTable::StopCuts::Read)
{
    connect(&growing_, &GrowingTable::RecordsAdded, this, &FollowCommand::RecordsAdded);
    poll_.setInterval(kPollInterval);
    connect(&poll_, &QTimer::timeout, this, &FollowCommand::Poll);
    connect(&fileWatch_, &QFileSystemWatcher::fileChanged, this, &FollowCommand::Poll);
}

FollowCommand::~FollowCommand() = default;

bool FollowCommand::Wanted() const
{
    return window_.Actions().follow->isChecked();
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
    const GrowingTable::Reading reading(growing_);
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
    if (growing_.StopAsked()) {
        // An End came through the events of the run: its export stands, and nothing
        // more is read.
        Abandon();
        growing_.Begin();
        return;
    }
    growing_.Begin();
    fileWatch_.addPath(CapturePathText());
    poll_.start();
    window_.SetStatusText(statusAfterRun + QStringLiteral("    (following)"));
}

bool FollowCommand::Resume(const QString& statusAfterRun)
{
    if (!session_ || following_ || growing_.IsReading() || !session_->ResumeFollowing()) return false;
    following_ = true;
    Begin(statusAfterRun);
    return true;
}

void FollowCommand::Poll()
{
    if (!IsFollowing() || growing_.IsReading()) return;
    FollowState state = FollowState::Growing;
    growing_.Read([this, &state](const YieldToWindow& yield) { state = session_->Look(yield); });
    switch (state) {
    case FollowState::Abandoned:
        if (growing_.StopAsked()) End();
        return;
    case FollowState::Changed:
        Stop(CapturePathText() + EndedBecause(session_->Change()), AfterFinish::Close);
        window_.Actions().follow->setChecked(false);
        return;
    case FollowState::ReadEnded: {
        const auto& error = session_->Result().readError;
        Stop(CapturePathText() + QStringLiteral("    (following ended: reading failed: ") +
                 QString::fromLocal8Bit(error ? error->description.c_str() : "") + QStringLiteral(")"),
             AfterFinish::Close);
        window_.Actions().follow->setChecked(false);
        return;
    }
    case FollowState::Growing:
        break;
    }
    growing_.WriteWhenDue(session_->CapturePath(), CapturePathText());
}

QString FollowCommand::CapturePathText() const
{
    return QFile::decodeName(QByteArray::fromStdString(session_->CapturePath()));
}


void FollowCommand::End()
{
    if (!IsFollowing()) return;
    if (growing_.IsReading()) {
        growing_.AskStop();  // the read in progress stops at its next step and ends it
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
    session_->StopFollowing();
    growing_.Read([this](const YieldToWindow& yield) { session_->ReadAvailable(yield); }, GrowingTable::Pace::AtOnce);
    following_ = false;
    if (after == AfterFinish::Close) session_->Close();
    window_.SetStatusText(status);
    growing_.WriteExport(session_->CapturePath(), CapturePathText());
    if (after == AfterFinish::Close) {
        session_.reset();
        sink_.reset();
    }
    growing_.Begin();  // no stop asked for any more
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
