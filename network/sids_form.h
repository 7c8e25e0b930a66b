#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qav1 {

// The station that shares its frames: its callsign and where it stands.
struct StationPlace {
    std::string callsign;
    double latitude = 0;   // degrees, north positive, -90..90
    double longitude = 0;  // degrees, east positive, -180..180
};

// The body of the form POST that shares one frame by the SiDS convention:
// noradID, source (the callsign), timestamp (UTC with milliseconds,
// "2023-05-03T07:38:56.077Z"), frame (hex, from the first address byte on), locator
// ("longLat"), longitude ("13.4050E") and latitude ("52.5200N"), each percent-encoded.
QByteArray SidsForm(std::int64_t noradId, const StationPlace& station, std::span<const std::uint8_t> frame,
                    std::uint64_t receivedMs);

// A degree value with four decimals and its hemisphere letter: "13.4050E", "0.0000N".
std::string DegreesText(double degrees, char positive, char negative);

// A callsign that may be sent: 1 to 32 printable ASCII characters without blanks.
bool IsCallsign(std::string_view text);

}  // namespace qav1
