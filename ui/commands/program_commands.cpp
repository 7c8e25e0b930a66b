#include "program_commands.h"

#include "derived_output_path.h"
#include "main_window.h"

#include <QAction>
#include <QEvent>


namespace qav1 {

ProgramCommands::ProgramCommands(MainWindow& window, DecoderState& decoder, QString& chosenCapturePath,
                                 FileChooser& chooser, RenderLocale locale, QSettings* settings)
    : window_(window), decoder_(decoder), chosenCapturePath_(chosenCapturePath), locale_(locale),
      open_(window, decoder, rawFrames_, reading_, chosenCapturePath, chooser, locale),
      follow_(window, decoder, rawFrames_, reading_, locale),
      connect_(window, decoder, rawFrames_, reading_, chosenCapturePath, locale),
      archive_(window, decoder, rawFrames_, reading_, chooser), windows_(&window),
      views_(window, decoder.records, rawFrames_, reading_, locale), limits_(window, decoder.records, chooser, settings)
{
    open_.SetFollowCommand(&follow_);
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
        if (on) {
            connect_.End();
            readCapture([this] { open_.Reread(); });
        } else {
            follow_.End();
        }
    });
    connect(&follow_, &FollowCommand::RecordsAdded, &views_, &ViewWindows::RecordsChanged);
    connect(&connect_, &ConnectCommand::RecordsAdded, &views_, &ViewWindows::RecordsChanged);
    connect(window.OpenAction(), &QAction::triggered, this, [this, readCapture] {
        if (open_.IsRunning()) return;
        connect_.End();
        readCapture([this] { open_.Run(); });
    });
    connect(connect_.ConnectAction(), &QAction::triggered, this, [this] {
        if (open_.IsRunning()) return;
        window_.FollowAction()->setChecked(false);  // ends following
        connect_.Run();
    });
    // The drop is answered first: the run starts once the drag has ended.
    connect(
        &window, &MainWindow::CaptureDropped, this,
        [this, readCapture](const QString& path) {
            if (open_.IsRunning()) return;
            connect_.End();
            readCapture([this, &path] { open_.OpenCapture(path); });
        },
        Qt::QueuedConnection);
    // An archive replaces the table: the link and the following end first, and the
    // limits' standings of the records before are forgotten.
    const auto readArchive = [this](const auto& read) {
        if (open_.IsRunning()) return;
        connect_.End();
        window_.FollowAction()->setChecked(false);
        limits_.BeforeOpen();
        read();
    };
    connect(window.OpenArchiveAction(), &QAction::triggered, this,
            [this, readArchive] { readArchive([this] { archive_.RunOpen(); }); });
    connect(window.ImportArchiveAction(), &QAction::triggered, this,
            [this, readArchive] { readArchive([this] { archive_.RunImport(); }); });
    connect(&archive_, &ArchiveCommand::RecordsReplaced, &views_, &ViewWindows::RecordsChanged);
    connect(&archive_, &ArchiveCommand::RecordsReplaced, &limits_, &LimitsCommand::AfterOpen);
    connect(window.ExitAction(), &QAction::triggered, this, &ProgramCommands::Exit);
    connect(window.CancelRun(), &QAction::triggered, this, [this] {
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
    const TelemetryRecord* record = shown > 0 ? decoder_.records.Find(static_cast<std::uint32_t>(shown)) : nullptr;
    if (archive_.ShowsArchive()) {
        const TlmOutcome outcome = TlmReport(archive_.ArchivePath(), record, locale_);
        window_.SetStatusText(outcome.StatusText());
        return outcome;
    }
    if (!chosenCapturePath_.isEmpty() && !open_.ShowsCapture()) {
        // The last "Open" failed: the window shows no record to report.
        const TlmOutcome outcome{.kind = TlmOutcome::Kind::NotWritten,
                                 .path = DerivedOutputPath(chosenCapturePath_, QStringLiteral(".tlm")),
                                 .reason = QStringLiteral("the capture could not be opened")};
        window_.SetStatusText(outcome.StatusText());
        return outcome;
    }
    const TlmOutcome outcome = TlmReport(chosenCapturePath_, record, locale_);
    window_.SetStatusText(outcome.StatusText());
    return outcome;
}

void ProgramCommands::Exit() { window_.close(); }

bool ProgramCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Close) {
        open_.Abandon();
        archive_.Abandon();
        follow_.End();  // the export once more, with every record so far
        connect_.End();  // the same, and the recording completed
        windows_.CloseAll();
        views_.CloseAll();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qav1
