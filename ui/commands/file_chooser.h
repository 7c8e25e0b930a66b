#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace qav1 {

// Asks the user for the capture to open; the "Open" command's only source of paths, so
// that tests can put a path of their own in place of the dialog.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // The chosen file's full path, or the empty text when the user cancels.
    virtual QString ChooseCapture(QWidget* parent) = 0;
};

// The toolkit's file-open dialog, set up anew before every showing.
class DialogFileChooser final : public FileChooser {
public:
    QString ChooseCapture(QWidget* parent) override;
};

// Empty file name; the filters "Log Files (*.kss)", "Text Files (*.txt)" and
// "All Files (*.*)", the first preselected; choosing one existing file.
void ConfigureCaptureDialog(QFileDialog& dialog);

}  // namespace qav1
