#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace qav1 {

// Asks the user for the capture to open and for a limits file; the "Open" and "Limits…"
// commands' only source of paths, so that tests can put a path of their own in place of
// the dialog.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // The chosen file's full path, or the empty text when the user cancels.
    virtual QString ChooseCapture(QWidget* parent) = 0;

    // The same for a limits file; current is the file in use (empty for none), where the
    // dialog starts. A chooser of captures alone answers as if cancelled.
    virtual QString ChooseLimits(QWidget* /*parent*/, const QString& /*current*/) { return {}; }
};

// The toolkit's file-open dialog, set up anew before every showing.
class DialogFileChooser final : public FileChooser {
public:
    QString ChooseCapture(QWidget* parent) override;
    QString ChooseLimits(QWidget* parent, const QString& current) override;
};

// Empty file name; the filters "Log Files (*.kss)", "Text Files (*.txt)" and
// "All Files (*.*)", the first preselected; choosing one existing file.
void ConfigureCaptureDialog(QFileDialog& dialog);

// "Limits Files (*.csv)" and "All Files (*.*)", the first preselected; choosing one
// existing file, starting at current when there is one.
void ConfigureLimitsDialog(QFileDialog& dialog, const QString& current);

}  // namespace qav1
