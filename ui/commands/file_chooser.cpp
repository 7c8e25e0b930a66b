/*
 * Configures the toolkit's QFileDialog for each kind of file the commands ask for, then runs it
 * modally and reads back what was accepted. Each DialogFileChooser method builds a fresh dialog on
 * the stack, applies the matching Configure function and hands it to Chosen or ChosenFile. A
 * cancel gives the empty list or the empty text, which the callers take as "do nothing".
 */
#include "file_chooser.h"

#include <QFileDialog>

namespace qav1 {

// Each description is followed by the pattern the dialog matches; the details are
// hidden, so the list reads as the three descriptions. "*.*" would hide files without
// an extension here, so "All Files (*.*)" matches "*".
namespace {
const QStringList kFiltersWithPatterns = {
    QStringLiteral("Log Files (*.kss) (*.kss)"),
    QStringLiteral("Text Files (*.txt) (*.txt)"),
    QStringLiteral("All Files (*.*) (*)"),
};
const QStringList kLimitsFilters = {
    QStringLiteral("Limits Files (*.csv) (*.csv)"),
    QStringLiteral("All Files (*.*) (*)"),
};

// These two filters show their patterns as written, since ConfigureArchiveDialog does not set
// HideNameFilterDetails.
const QStringList kArchiveFilters = {
    QStringLiteral("Archives (*.sqlite *.db)"),
    QStringLiteral("All Files (*)"),
};
// SatNOGS frame exports and network data files have no fixed extension.
const QStringList kSourceFilters = {
    QStringLiteral("Log Files (*.kss) (*.kss)"),
    QStringLiteral("Text Files (*.txt) (*.txt)"),
    QStringLiteral("SatNOGS Files (*)"),
};

// Anything but acceptance, such as Cancel or closing the dialog, gives an empty list.
QStringList Chosen(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// Only the first selected path counts; an empty selection, from a cancel, gives the empty text.
QString ChosenFile(QFileDialog& dialog)
{
    const QStringList chosen = Chosen(dialog);
    return chosen.isEmpty() ? QString() : chosen.first();
}
}  // namespace

void ConfigureCaptureDialog(QFileDialog& dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(kFiltersWithPatterns);
    dialog.selectNameFilter(kFiltersWithPatterns.first());
    dialog.selectFile(QString());
}

void ConfigureLimitsDialog(QFileDialog& dialog, const QString& current)
{
    dialog.setWindowTitle(QStringLiteral("Limits"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(kLimitsFilters);
    dialog.selectNameFilter(kLimitsFilters.first());
    // With no current file, no name is preselected.
    if (!current.isEmpty()) dialog.selectFile(current);
}

void ConfigureArchiveDialog(QFileDialog& dialog, bool mayBeNew)
{
    // The import's archive is chosen, never saved: the dialog says what it is for.
    dialog.setWindowTitle(mayBeNew ? QStringLiteral("Choose the Archive to Import Into") : QStringLiteral("Open Archive"));
    // Only the import's dialog relabels the accept button, since in save mode the toolkit would
    // label it as saving.
    if (mayBeNew) dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Choose"));
    dialog.setAcceptMode(mayBeNew ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(mayBeNew ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Set in both modes; it only matters in save mode, where choosing an existing archive must not
    // ask about replacing it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(kArchiveFilters);
    dialog.selectNameFilter(kArchiveFilters.first());
    dialog.selectFile(QString());
}

void ConfigureSourcesDialog(QFileDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Import into Archive"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Import"));
    // ExistingFiles lets several sources be picked at once, and every one of them must already
    // exist.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(kSourceFilters);
    dialog.selectNameFilter(kSourceFilters.first());
    dialog.selectFile(QString());
}

QString DialogFileChooser::ChooseArchive(QWidget* parent, bool mayBeNew)
{
    QFileDialog dialog(parent);
    ConfigureArchiveDialog(dialog, mayBeNew);
    return ChosenFile(dialog);
}

QStringList DialogFileChooser::ChooseSources(QWidget* parent)
{
    QFileDialog dialog(parent);
    ConfigureSourcesDialog(dialog);
    // Unlike the single-file choosers, this returns the whole selection, so several sources come
    // back in one list.
    return Chosen(dialog);
}

QString DialogFileChooser::ChooseCapture(QWidget* parent)
{
    QFileDialog dialog(parent);
    ConfigureCaptureDialog(dialog);
    return ChosenFile(dialog);
}

QString DialogFileChooser::ChooseLimits(QWidget* parent, const QString& current)
{
    QFileDialog dialog(parent);
    ConfigureLimitsDialog(dialog, current);
    return ChosenFile(dialog);
}

}  // namespace qav1
