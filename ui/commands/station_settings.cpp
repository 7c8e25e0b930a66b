/*
 * Reads and writes StationSettings under the settings group "Station", dropping any stored value
 * of the wrong kind or out of range, and says what a pull or a share still lacks. MissingForShare
 * checks consent, callsign and position before deferring to MissingForPull.
 */
#include "station_settings.h"

#include "sids_form.h"

#include <QSettings>

#include <cmath>

namespace qav1 {

namespace {

// Accepts only a finite number within ±limit; e.g. 91 for a latitude, "abc" or a missing key all
// give nullopt, so the position reads as unknown.
std::optional<double> Degrees(const QVariant& value, double limit)
{
    bool ok = false;
    const double degrees = value.toDouble(&ok);
    if (!value.isValid() || !ok || !std::isfinite(degrees) || std::fabs(degrees) > limit) return std::nullopt;
    return degrees;
}

}  // namespace

StationSettings StationSettings::Read(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("Station"));
    StationSettings station;
    station.callsign = settings.value(QStringLiteral("callsign")).toString();
    // A stored callsign that IsCallsign refuses is dropped, as the dialog only lets an empty or
    // valid one through.
    if (!IsCallsign(station.callsign.toStdString())) station.callsign.clear();
    station.latitude = Degrees(settings.value(QStringLiteral("latitude")), 90);
    station.longitude = Degrees(settings.value(QStringLiteral("longitude")), 180);
    bool ok = false;
    station.noradId = settings.value(QStringLiteral("noradId")).toLongLong(&ok);
    // A negative or unreadable ID is read as 0, "not set".
    if (!ok || station.noradId < 0) station.noradId = 0;
    station.shareFrames = settings.value(QStringLiteral("shareFrames"), false).toBool();
    station.dbUrl = settings.value(QStringLiteral("dbUrl")).toString();
    station.tokenFile = settings.value(QStringLiteral("tokenFile")).toString();
    station.sidsUrl = settings.value(QStringLiteral("sidsUrl")).toString();
    settings.endGroup();
    return station;
}

void StationSettings::Write(QSettings& settings) const
{
    settings.beginGroup(QStringLiteral("Station"));
    settings.setValue(QStringLiteral("callsign"), callsign);
    // An unset coordinate removes its key, so Read finds it missing and leaves it unset instead of
    // reading a stale value.
    if (latitude) settings.setValue(QStringLiteral("latitude"), *latitude);
    else settings.remove(QStringLiteral("latitude"));
    if (longitude) settings.setValue(QStringLiteral("longitude"), *longitude);
    else settings.remove(QStringLiteral("longitude"));
    settings.setValue(QStringLiteral("noradId"), noradId);
    settings.setValue(QStringLiteral("shareFrames"), shareFrames);
    settings.setValue(QStringLiteral("dbUrl"), dbUrl);
    settings.setValue(QStringLiteral("tokenFile"), tokenFile);
    settings.setValue(QStringLiteral("sidsUrl"), sidsUrl);
    settings.endGroup();
}

std::optional<QString> StationSettings::MissingForPull() const
{
    if (noradId <= 0) return QStringLiteral("the satellite's NORAD ID");
    return std::nullopt;
}

std::optional<QString> StationSettings::MissingForShare() const
{
    if (!shareFrames) return QStringLiteral("\"Share received frames with SatNOGS\" turned on");
    if (callsign.isEmpty()) return QStringLiteral("the station's callsign");
    if (!latitude || !longitude) return QStringLiteral("the station's latitude and longitude");
    return MissingForPull();
}

}  // namespace qav1
