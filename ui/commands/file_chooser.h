#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace qav1 {

// Asks the user for the files the commands work on: the capture to open, a limits file,
// the archive to open or import into, the sources to import. The commands' only source of
// paths, so that tests can put paths of their own in place of the dialogs.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // The chosen file's full path, or the empty text when the user cancels.
    virtual QString ChooseCapture(QWidget* parent) = 0;

    // The same for a limits file; current is the file in use (empty for none), where the
    // dialog starts. A chooser of captures alone answers as if cancelled.
    virtual QString ChooseLimits(QWidget* /*parent*/, const QString& /*current*/) { return {}; }

    // The archive for "Open Archive…" (an existing file) or, when mayBeNew, the one to
    // import into, which is created when missing; the empty text when the user cancels.
    // A chooser of captures alone answers as if cancelled.
    virtual QString ChooseArchive(QWidget* /*parent*/, bool /*mayBeNew*/) { return {}; }

    // The captures and SatNOGS files to import; none when the user cancels.
    virtual QStringList ChooseSources(QWidget* /*parent*/) { return {}; }
};

// The toolkit's file dialogs, set up anew before every showing.
class DialogFileChooser final : public FileChooser {
public:
    QString ChooseCapture(QWidget* parent) override;
    QString ChooseLimits(QWidget* parent, const QString& current) override;
    QString ChooseArchive(QWidget* parent, bool mayBeNew) override;
    QStringList ChooseSources(QWidget* parent) override;
};

// Empty file name; the filters "Log Files (*.kss)", "Text Files (*.txt)" and
// "All Files (*.*)", the first preselected; choosing one existing file.
void ConfigureCaptureDialog(QFileDialog& dialog);

// "Limits Files (*.csv)" and "All Files (*.*)", the first preselected; choosing one
// existing file, starting at current when there is one.
void ConfigureLimitsDialog(QFileDialog& dialog, const QString& current);

// The filters "Archives (*.sqlite *.db)" and "All Files (*)", the first preselected;
// choosing one existing file ("Open Archive"), or when mayBeNew a name that may be new
// ("Choose the Archive to Import Into", never asking whether to replace it: an import adds
// to an archive, it never replaces one).
void ConfigureArchiveDialog(QFileDialog& dialog, bool mayBeNew);

// "Import into Archive": the capture filters and "SatNOGS Files (*)"; choosing one or more
// existing files.
void ConfigureSourcesDialog(QFileDialog& dialog);

}  // namespace qav1
