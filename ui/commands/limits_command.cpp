/*
 * Connects the menu actions to Run and Step, and WindowLimits::LimitsChanged to Use, which hands
 * the limits table to the window and rewrites the status note. Load remembers a path only once it
 * has loaded. At construction the remembered path is read again, and a failure there goes to the
 * status line instead of a box.
 */
#include "limits_command.h"

#include "file_chooser.h"
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>

namespace qav1 {

namespace {

QString ErrorText(const LimitsFileError& error) { return QString::fromStdString(error.Text()); }

}  // namespace

LimitsCommand::LimitsCommand(MainWindow& window, const RecordSource& records, FileChooser& chooser,
                             QSettings* settings)
    : window_(window), chooser_(chooser), settings_(settings), limits_(records)
{
    connect(window_.Actions().limits, &QAction::triggered, this, &LimitsCommand::Run);
    connect(window_.Actions().nextOutside, &QAction::triggered, this, [this] { Step(+1, false); });
    connect(window_.Actions().previousOutside, &QAction::triggered, this, [this] { Step(-1, false); });
    connect(window_.Actions().nextRed, &QAction::triggered, this, [this] { Step(+1, true); });
    connect(window_.Actions().previousRed, &QAction::triggered, this, [this] { Step(-1, true); });
    connect(&limits_, &WindowLimits::LimitsChanged, this, &LimitsCommand::Use);

    // Without settings nothing is remembered, so nothing is loaded at start.
    const QString remembered = settings_ ? settings_->value(QLatin1String(kSettingsKey)).toString() : QString();
    if (remembered.isEmpty()) return;
    // A remembered file that fails at start is reported on the status line only; no "Limits Error"
    // box comes up.
    if (const auto error = limits_.Load(remembered)) {
        window_.SetStatusText(QStringLiteral("Limits not loaded: ") + ErrorText(*error));
    }
}

bool LimitsCommand::Run()
{
    const QString path = chooser_.ChooseLimits(&window_, limits_.Path());
    // A cancelled dialog gives an empty path and returns false without calling Load.
    return !path.isEmpty() && Load(path);
}

bool LimitsCommand::Load(const QString& path)
{
    if (const auto error = limits_.Load(path)) {
        Refuse(*error);
        return false;
    }
    // Written only after a successful load, so a refused file never replaces the remembered one.
    if (settings_) settings_->setValue(QLatin1String(kSettingsKey), path);
    return true;
}

void LimitsCommand::Refuse(const LimitsFileError& error)
{
    QMessageBox::warning(&window_, QStringLiteral("Limits Error"),
                         QStringLiteral("The limits file was not loaded; the limits stay as they were.\n\n") +
                             ErrorText(error));
}

void LimitsCommand::BeforeOpen()
{
    // The standings are forgotten and the note cleared before the reload; a refused reload keeps
    // the limits as they were.
    limits_.RecordsReplaced();
    window_.SetStatusNote({});
    if (const auto error = limits_.ReloadIfChanged()) Refuse(*error);
}

void LimitsCommand::AfterOpen() { WriteStatusNote(); }

void LimitsCommand::Use()
{
    window_.SetLimits(&limits_.Table());
    WriteStatusNote();
}

bool LimitsCommand::Step(int step, bool redOnly)
{
    if (!limits_.Active()) return false;
    // A negative displayed record is treated as 0 before the search.
    const auto from = static_cast<std::uint32_t>(std::max(window_.DisplayedRecord(), 0));
    const std::uint32_t found = limits_.NextRecord(from, step, redOnly);
    // 0 is the answer for no record found; the window beeps and the navigator stays.
    if (found == 0) {
        QApplication::beep();
        return false;
    }
    window_.Navigator()->setValue(static_cast<int>(found));
    return true;
}

void LimitsCommand::RecordsAdded() { WriteStatusNote(); }

void LimitsCommand::WriteStatusNote()
{
    // With no active limits the note is left as it is; BeforeOpen has already cleared it.
    if (!limits_.Active()) return;
    const std::uint32_t red = limits_.RecordsRed();
    // With 1 record outside and 3 red the note reads "limits: 1 record outside, 3 red"; with 5
    // outside it says "5 records".
    const std::uint32_t outside = limits_.RecordsOutside();
    // Short, so that it leaves room for the capture's name beside the reception time.
    window_.SetStatusNote(QStringLiteral("limits: %1 %2 outside, %3 red")
                              .arg(outside)
                              .arg(outside == 1 ? QStringLiteral("record") : QStringLiteral("records"))
                              .arg(red));
}

}  // namespace qav1
