#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace qav1 {

// Asks the user for the files the commands work on: the capture to open, the archive to
// open or import into, the sources to import. The commands' only source of paths, so that
// tests can put paths of their own in place of the dialogs.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // The chosen file's full path, or the empty text when the user cancels.
    virtual QString ChooseCapture(QWidget* parent) = 0;

    // The archive for "Open Archive…" (an existing file) or, when mayBeNew, the one to
    // import into, which is created when missing; the empty text when the user cancels.
    virtual QString ChooseArchive(QWidget* parent, bool mayBeNew) = 0;

    // The captures and SatNOGS files to import; none when the user cancels.
    virtual QStringList ChooseSources(QWidget* parent) = 0;
};

// The toolkit's file dialogs, set up anew before every showing.
class DialogFileChooser final : public FileChooser {
public:
    QString ChooseCapture(QWidget* parent) override;
    QString ChooseArchive(QWidget* parent, bool mayBeNew) override;
    QStringList ChooseSources(QWidget* parent) override;
};

// Empty file name; the filters "Log Files (*.kss)", "Text Files (*.txt)" and
// "All Files (*.*)", the first preselected; choosing one existing file.
void ConfigureCaptureDialog(QFileDialog& dialog);

// The filters "Archives (*.sqlite *.db)" and "All Files (*)", the first preselected;
// choosing one existing file, or when mayBeNew a name that may be new (never asking
// whether to replace it: an import adds to an archive, it never replaces one).
void ConfigureArchiveDialog(QFileDialog& dialog, bool mayBeNew);

// The capture filters and "SatNOGS Files (*)"; choosing one or more existing files.
void ConfigureSourcesDialog(QFileDialog& dialog);

}  // namespace qav1
