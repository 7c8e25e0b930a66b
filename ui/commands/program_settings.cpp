/*
 * Puts the program's settings in a .conf file in the same folder as the toolkit's default INI file
 * for the program name, and opens it in the INI format. Before opening it, ProgramSettings copies
 * every key of that INI file into the .conf file, but only when the .conf file does not exist yet
 * and the INI file does.
 */
#include "program_settings.h"

#include <QFileInfo>

namespace qav1 {
namespace {

const QString kProgramName = QStringLiteral("qav1-telemetry-decoder");

// Where earlier versions kept the settings: the toolkit's own name for an INI file.
QString EarlierSettingsPath()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, kProgramName, kProgramName).fileName();
}

void CarryOverEarlierSettings(const QString& path)
{
    // Once the .conf file exists, the INI file is never read again, so the copy happens at most
    // once.
    if (QFileInfo::exists(path)) return;
    const QString earlierPath = EarlierSettingsPath();
    if (earlierPath == path || !QFileInfo::exists(earlierPath)) return;
    const QSettings earlier(earlierPath, QSettings::IniFormat);
    QSettings settings(path, QSettings::IniFormat);
    for (const QString& key : earlier.allKeys()) settings.setValue(key, earlier.value(key));
}

}  // namespace

QString ProgramSettingsPath()
{
    return QFileInfo(EarlierSettingsPath()).absolutePath() + u'/' + kProgramName + QStringLiteral(".conf");
}

QSettings ProgramSettings()
{
    const QString path = ProgramSettingsPath();
    CarryOverEarlierSettings(path);
    return QSettings(path, QSettings::IniFormat);
}

}  // namespace qav1
