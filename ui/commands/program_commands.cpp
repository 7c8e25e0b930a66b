#include "program_commands.h"

#include "derived_output_path.h"
#include "main_window.h"

#include <QAction>
#include <QEvent>


namespace qav1 {

ProgramCommands::ProgramCommands(MainWindow& window, DecoderState& decoder, QString& chosenCapturePath,
                                 FileChooser& chooser, RenderLocale locale, QSettings* settings)
    : window_(window), chosenCapturePath_(chosenCapturePath), locale_(locale),
      records_(decoder.records), follow_(window, decoder, records_, reading_, locale),
      open_(window, decoder, reading_, chosenCapturePath, chooser, follow_, locale),
      connect_(window, decoder, records_, reading_, chosenCapturePath, locale),
      archive_(window, records_, reading_, chooser),
      windows_(window, records_, reading_, locale), limits_(window, records_, chooser, settings),
      satnogs_(window, archive_, reading_, settings)
{
    satnogs_.AddToMenu();
    window.SetRecordSource(records_);
    open_.SetLimitsCommand(&limits_);
    connect(&follow_, &FollowCommand::RecordsAdded, &limits_, &LimitsCommand::RecordsAdded);
    connect(&connect_, &ConnectCommand::RecordsAdded, &limits_, &LimitsCommand::RecordsAdded);
    // A capture read after an archive is what the window shows from then on.
    const auto readCapture = [this](const auto& read) {
        const std::uint64_t before = open_.RunsStarted();
        read();
        if (open_.RunsStarted() != before)
            archive_.Forget();
    };
    connect(window.FollowAction(), &QAction::toggled, this, [this, readCapture](bool on) {
        // Switched on, the capture on display is followed on from where its reading
        // ended; only one that cannot be is read again.
        if (!on) {
            follow_.End();
            return;
        }
        connect_.End();
        if (!follow_.Resume(open_.RunStatus()))
            readCapture([this] { open_.Reread(); });
    });
    connect(&follow_, &FollowCommand::RecordsAdded, &windows_, &ToolWindows::RecordsChanged);
    connect(&connect_, &ConnectCommand::RecordsAdded, &windows_, &ToolWindows::RecordsChanged);
    connect(window.OpenAction(), &QAction::triggered, this, [this, readCapture] {
        if (open_.IsRunning()) return;
        connect_.End();
        readCapture([this] { open_.Run(); });
    });
    // Another source replaces the table: the capture kept open for following is let go
    // (a following ends first and writes its export), so that it cannot be resumed into
    // records that are not its own.
    const auto letCaptureGo = [this] {
        window_.FollowAction()->setChecked(false);  // ends following
        follow_.Abandon();
    };
    connect(connect_.ConnectAction(), &QAction::triggered, this, [this, letCaptureGo] {
        if (open_.IsRunning()) return;
        letCaptureGo();
        connect_.Run();
    });
    // The drop is answered first: the run starts once the drag has ended.
    connect(
        &window, &MainWindow::CapturesDropped, this,
        [this, readCapture](const QStringList& paths) {
            if (open_.IsRunning()) return;
            connect_.End();
            readCapture([this, &paths] { open_.OpenDropped(paths); });
        },
        Qt::QueuedConnection);
    // An archive replaces the table: the link and the following end first, and the
    // limits' standings of the records before are forgotten.
    const auto readArchive = [this, letCaptureGo](const auto& read) {
        if (open_.IsRunning()) return;
        connect_.End();
        letCaptureGo();
        limits_.BeforeOpen();
        read();
    };
    connect(window.OpenArchiveAction(), &QAction::triggered, this,
            [this, readArchive] { readArchive([this] { archive_.RunOpen(); }); });
    connect(window.ImportArchiveAction(), &QAction::triggered, this,
            [this, readArchive] { readArchive([this] { archive_.RunImport(); }); });
    connect(&archive_, &ArchiveCommand::RecordsReplaced, &windows_, &ToolWindows::RecordsChanged);
    connect(&archive_, &ArchiveCommand::RecordsReplaced, &limits_, &LimitsCommand::AfterOpen);
    connect(window.ExitAction(), &QAction::triggered, this, &ProgramCommands::Exit);
    connect(window.CancelRun(), &QAction::triggered, this, [this] {
        // A pull or share is stopped alone: the archive it grows stays on display.
        if (satnogs_.IsRunning()) {
            satnogs_.Cancel();
            return;
        }
        open_.Cancel();
        archive_.Cancel();
    });
    connect(window.WriteTlmAction(), &QAction::triggered, this, &ProgramCommands::WriteTlmFile);
    connect(window.BoardLayoutAction(), &QAction::triggered, this, [this] { windows_.ShowLayout(); });
    connect(window.InfoAction(), &QAction::triggered, this, [this] { windows_.ShowInfo(); });
    window.installEventFilter(this);
}

ProgramCommands::~ProgramCommands() = default;

TlmOutcome ProgramCommands::WriteTlmFile()
{
    const int shown = window_.DisplayedRecord();
    TelemetryRecord scratch;
    const TelemetryRecord* record = shown > 0 ? records_.Find(static_cast<std::uint32_t>(shown), scratch) : nullptr;
    if (archive_.ShowsArchive()) {
        const TlmOutcome outcome = TlmReport(archive_.ArchivePath(), record, locale_);
        window_.ShowPassingStatus(outcome.StatusText(), outcome.path);
        return outcome;
    }
    if (!chosenCapturePath_.isEmpty() && record == nullptr) {
        // A capture without beacon frames, or a cancelled run: there is no record to report.
        const TlmOutcome outcome{.kind = TlmOutcome::Kind::NotWritten,
                                 .path = DerivedOutputPath(chosenCapturePath_, QStringLiteral(".tlm")),
                                 .reason = QStringLiteral("no record on display")};
        window_.ShowPassingStatus(outcome.StatusText(), outcome.path);
        return outcome;
    }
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
        archive_.Abandon();
        satnogs_.Cancel();
        follow_.End();  // the export once more, with every record so far
        connect_.End();  // the same, and the recording completed
        windows_.CloseAll();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qav1
