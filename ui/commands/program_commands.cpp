#include "program_commands.h"

#include "derived_output_path.h"
#include "main_window.h"

#include <QAction>
#include <QEvent>


namespace qav1 {

ProgramCommands::ProgramCommands(MainWindow& window, DecoderState& decoder, FileChooser& chooser,
                                 RenderLocale locale, QSettings* settings)
    : window_(window), locale_(locale), display_(window, decoder), follow_(window, decoder, display_, locale),
      open_(window, decoder, display_, chooser, follow_, locale), connect_(window, decoder, display_, locale),
      archive_(window, display_, chooser),
      windows_(window, display_.Records(), [this] { return display_.IsReading(); }, locale),
      limits_(window, display_.Records(), chooser, settings), picture_(window), spanExport_(window, locale),
      satnogs_(window, archive_, display_, settings)
{
    satnogs_.AddToMenu();
    window.SetRecordSource(display_.Records());
    open_.SetLimitsCommand(&limits_);
    connect(&follow_, &FollowCommand::RecordsAdded, &limits_, &LimitsCommand::RecordsAdded);
    connect(&connect_, &ConnectCommand::RecordsAdded, &limits_, &LimitsCommand::RecordsAdded);
    connect(window.Actions().follow, &QAction::toggled, this, &ProgramCommands::FollowToggled);
    connect(&follow_, &FollowCommand::RecordsAdded, &windows_, &ToolWindows::RecordsChanged);
    connect(&connect_, &ConnectCommand::RecordsAdded, &windows_, &ToolWindows::RecordsChanged);
    connect(window.Actions().open, &QAction::triggered, this, [this] {
        if (display_.IsReading()) return;
        connect_.End();
        open_.Run();
    });
    connect(connect_.ConnectAction(), &QAction::triggered, this, [this] {
        if (display_.IsReading()) return;
        EndLiveReading();
        connect_.Run();
    });
    // The drop is answered first: the run starts once the drag has ended.
    connect(
        &window, &MainWindow::CapturesDropped, this,
        [this](const QStringList& paths) {
            if (display_.IsReading()) return;
            connect_.End();
            open_.OpenDropped(paths);
        },
        Qt::QueuedConnection);
    // An archive replaces the table: the link and the following end first, and the
    // limits' standings of the records before are forgotten.
    const auto readArchive = [this](const auto& read) {
        if (display_.IsReading()) return;
        EndLiveReading();
        limits_.BeforeOpen();
        read();
    };
    connect(window.Actions().openArchive, &QAction::triggered, this,
            [this, readArchive] { readArchive([this] { archive_.RunOpen(); }); });
    connect(window.Actions().importArchive, &QAction::triggered, this,
            [this, readArchive] { readArchive([this] { archive_.RunImport(); }); });
    connect(&archive_, &ArchiveCommand::RecordsReplaced, &windows_, &ToolWindows::RecordsChanged);
    connect(&archive_, &ArchiveCommand::RecordsReplaced, &limits_, &LimitsCommand::AfterOpen);
    connect(window.Actions().exit, &QAction::triggered, this, &ProgramCommands::Exit);
    connect(window.Actions().cancelRun, &QAction::triggered, this, [this] {
        // A pull or share is stopped alone: the archive it grows stays on display.
        if (satnogs_.IsRunning()) {
            satnogs_.Cancel();
            return;
        }
        open_.Cancel();
        archive_.Cancel();
    });
    connect(window.Actions().writeTlm, &QAction::triggered, this, &ProgramCommands::WriteTlmFile);
    connect(window.Actions().boardLayout, &QAction::triggered, this, [this] { windows_.ShowLayout(); });
    connect(window.Actions().info, &QAction::triggered, this, [this] { windows_.ShowInfo(); });
    window.installEventFilter(this);
}

void ProgramCommands::FollowToggled(bool on)
{
    if (!on) {
        follow_.End();
        return;
    }
    // Only a capture can be followed: with a link or an archive on display, the item says
    // that the next capture opened is followed, and what is on display stays.
    if (display_.Shows(OnDisplay::Kind::Archive) || display_.Shows(OnDisplay::Kind::Link)) {
        const QString what = display_.Shows(OnDisplay::Kind::Archive) ? QStringLiteral("an archive is not followed")
                                                                      : QStringLiteral("the link is read as it arrives");
        window_.ShowPassingStatus(display_.Path() + QStringLiteral("    (") + what +
                                      QStringLiteral(": the next capture opened is followed)"),
                                  display_.Path());
        return;
    }
    // The capture on display is followed on from where its reading ended; only one that
    // cannot be is read again.
    if (!follow_.Resume(open_.RunStatus())) open_.Reread();
}

void ProgramCommands::EndLiveReading()
{
    connect_.End();
    // The capture kept open for following is let go (a following ends first and writes
    // its export), so that it cannot be resumed into records that are not its own.
    window_.Actions().follow->setChecked(false);  // ends following
    follow_.Abandon();
}

ProgramCommands::~ProgramCommands() = default;

TlmOutcome ProgramCommands::WriteTlmFile()
{
    const int shown = window_.DisplayedRecord();
    TelemetryRecord scratch;
    const TelemetryRecord* record =
        shown > 0 ? display_.Records().Find(static_cast<std::uint32_t>(shown), scratch) : nullptr;
    const QString& path = display_.Path();
    if (display_.Shows(OnDisplay::Kind::Archive)) {
        const TlmOutcome outcome = TlmReport(path, record, locale_);
        window_.ShowPassingStatus(outcome.StatusText(), outcome.path);
        return outcome;
    }
    if (!path.isEmpty() && record == nullptr) {
        // A capture without beacon frames, or a cancelled run: there is no record to report.
        const TlmOutcome outcome{.kind = TlmOutcome::Kind::NotWritten,
                                 .path = DerivedOutputPath(path, QStringLiteral(".tlm")),
                                 .reason = QStringLiteral("no record on display")};
        window_.ShowPassingStatus(outcome.StatusText(), outcome.path);
        return outcome;
    }
    const TlmOutcome outcome = TlmReport(path, record, locale_);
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
