#pragma once

#include <QSettings>
#include <QString>

namespace qav1 {

// The file the desktop program keeps what it remembers between runs in (the limits file,
// the TNC, the window's place and size): qav1-telemetry-decoder.conf in the user's
// configuration folder, in the INI format.
QString ProgramSettingsPath();

// The program's settings. The first time, where only the file of earlier versions
// (qav1-telemetry-decoder.ini beside it) exists, its settings are carried over, so none is
// lost; the earlier file is left as it is and not read again.
QSettings ProgramSettings();

}  // namespace qav1
