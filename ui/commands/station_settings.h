#pragma once

#include <QString>

#include <optional>

class QSettings;

namespace qav1 {

// This station as the window knows it, kept in the program's settings (group "Station"):
// who it is and where it stands, the satellite it hears, whether its frames may be shared
// with SatNOGS, and where SatNOGS DB and its token are.
struct StationSettings {
    QString callsign;
    std::optional<double> latitude;   // degrees, north positive
    std::optional<double> longitude;  // degrees, east positive
    qint64 noradId = 0;               // 0: not set
    bool shareFrames = false;         // "Share received frames with SatNOGS": off until turned on
    QString dbUrl;                    // empty: SatNOGS DB's public address
    QString tokenFile;                // empty: the environment's SATNOGS_DB_TOKEN
    QString sidsUrl;                  // empty: SatNOGS DB's telemetry endpoint

    // Read from, and written to, the settings; a value that is missing or not of its kind
    // is left unset.
    static StationSettings Read(QSettings& settings);
    void Write(QSettings& settings) const;

    // What a pull still needs ("the satellite's NORAD ID"), or nothing.
    std::optional<QString> MissingForPull() const;
    // What a share still needs: the consent, the callsign, the position, the satellite.
    std::optional<QString> MissingForShare() const;
};

}  // namespace qav1
