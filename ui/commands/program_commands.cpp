#include "program_commands.h"

#include "derived_output_path.h"
#include "main_window.h"

#include <QAction>
#include <QEvent>


namespace qav1 {

ProgramCommands::ProgramCommands(MainWindow& window, DecoderState& decoder, QString& chosenCapturePath,
                                 FileChooser& chooser, RenderLocale locale)
    : window_(window), decoder_(decoder), chosenCapturePath_(chosenCapturePath), locale_(locale),
      follow_(window, decoder, rawFrames_, reading_, locale),
      open_(window, decoder, rawFrames_, reading_, chosenCapturePath, chooser, follow_, locale),
      windows_(window, decoder.records, rawFrames_, reading_, locale)
{
    connect(window.FollowAction(), &QAction::toggled, this, [this](bool on) {
        // Switched on, the capture on display is followed on from where its reading
        // ended; only one that cannot be is read again.
        if (!on)
            follow_.End();
        else if (!follow_.Resume(open_.RunStatus()))
            open_.Reread();
    });
    connect(&follow_, &FollowCommand::RecordsAdded, &windows_, &ToolWindows::RecordsChanged);
    connect(window.OpenAction(), &QAction::triggered, this, [this] { open_.Run(); });
    // The drop is answered first: the run starts once the drag has ended.
    connect(&window, &MainWindow::CapturesDropped, this, [this](const QStringList& paths) { open_.OpenDropped(paths); },
            Qt::QueuedConnection);
    connect(window.ExitAction(), &QAction::triggered, this, &ProgramCommands::Exit);
    connect(window.CancelRun(), &QAction::triggered, this, [this] { open_.Cancel(); });
    connect(window.WriteTlmAction(), &QAction::triggered, this, &ProgramCommands::WriteTlmFile);
    connect(window.BoardLayoutAction(), &QAction::triggered, this, [this] { windows_.ShowLayout(); });
    connect(window.InfoAction(), &QAction::triggered, this, [this] { windows_.ShowInfo(); });
    window.installEventFilter(this);
}

ProgramCommands::~ProgramCommands() = default;

TlmOutcome ProgramCommands::WriteTlmFile()
{
    if (!chosenCapturePath_.isEmpty() && window_.DisplayedRecord() == 0) {
        // A capture without beacon frames, or a cancelled run: there is no record to report.
        const TlmOutcome outcome{.kind = TlmOutcome::Kind::NotWritten,
                                 .path = DerivedOutputPath(chosenCapturePath_, QStringLiteral(".tlm")),
                                 .reason = QStringLiteral("no record on display")};
        window_.ShowPassingStatus(outcome.StatusText(), outcome.path);
        return outcome;
    }
    const int shown = window_.DisplayedRecord();
    const TelemetryRecord* record = shown > 0 ? decoder_.records.Find(static_cast<std::uint32_t>(shown)) : nullptr;
    const TlmOutcome outcome = TlmReport(chosenCapturePath_, record, locale_);
    // What became of the report is said for a while; then the capture's line returns.
    window_.ShowPassingStatus(outcome.StatusText(), outcome.path);
    return outcome;
}

void ProgramCommands::Exit() { window_.close(); }

bool ProgramCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Close) {
        open_.Abandon();
        follow_.End();  // the export once more, with every record so far
        windows_.CloseAll();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qav1
