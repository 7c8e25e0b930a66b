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

QString DialogFileChooser::ChooseCapture(QWidget* parent)
{
    QFileDialog dialog(parent);
    ConfigureCaptureDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

}  // namespace qav1
