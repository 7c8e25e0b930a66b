#pragma once

#include "window_limits.h"

#include <QObject>
#include <QString>

class QSettings;

namespace qav1 {

class FileChooser;
class MainWindow;

// "File" > "Limits…": reads a limits file and has the window show every value against
// it, in the value boxes, "All Entries" and the chart; the "View" menu's steps move the
// navigator to the next or previous record with a value outside (or a red one), and the
// status line says how many records have one. Given settings, the file is remembered and
// read again at the next start; a file changed since it was read is read again at the
// next "Open". A file that cannot be used leaves the limits as they were; the window
// says why.
class LimitsCommand : public QObject {
    Q_OBJECT

public:
    // The settings key of the remembered limits file.
    static constexpr const char* kSettingsKey = "limits/file";

    // With settings, the file they name is read at once.
    LimitsCommand(MainWindow& window, const RecordSource& records, FileChooser& chooser, QSettings* settings);

    WindowLimits& Limits() { return limits_; }

    // The command: the dialog, then Load of the chosen file; false when nothing was loaded.
    bool Run();

    // Reads path as the window's limits and remembers it; a file that cannot be used
    // brings up a "Limits Error" box and changes nothing. False when refused.
    bool Load(const QString& path);

    // Before an "Open" reads its capture: a limits file changed since it was read is
    // read again (a fault brings up the "Limits Error" box once for that version of the
    // file, and the limits stay), and the records' standings are forgotten.
    void BeforeOpen();
    // After an "Open" that shows its capture: the status line counts its records.
    void AfterOpen();

    // Moves the navigator from the record on display to the nearest record after (step
    // +1) or before (-1) it with a value outside its limits, or with a red value; false
    // when there is none.
    bool Step(int step, bool redOnly);

    // A followed capture gave the table more records: the status line counts them too.
    void RecordsAdded();

private:
    void Use();
    void Refuse(const LimitsFileError& error);
    void WriteStatusNote();

    MainWindow& window_;
    FileChooser& chooser_;
    QSettings* settings_;
    WindowLimits limits_;
};

}  // namespace qav1
