#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace qav1 {

// Where points are written: an InfluxDB 1.x "/write?db=..." or 2.x
// "/api/v2/write?org=...&bucket=..." URL, over http or https.
struct InfluxEndpoint {
    std::string writeUrl;  // as requested, with "precision=ns" named
    std::string shown;     // for messages: without user, password or "p=" and "u=" items
    std::string token;     // sent as "Authorization: Token ..."; never shown
};

// The endpoint of a write URL, or why it cannot be one, in plain words. A "precision"
// other than "ns" is refused: the points' times are nanoseconds.
std::variant<InfluxEndpoint, std::string> ParseInfluxUrl(std::string_view text);

// The token kept in the file at path (its first line, without spaces around it), or why
// it cannot be used: a file that other users may read or write, or one without a token,
// is refused. The token itself is never part of a message.
std::variant<std::string, std::string> ReadInfluxTokenFile(const std::string& path);

// The environment variable that holds a token when no file is named.
inline constexpr const char* kInfluxTokenVariable = "INFLUX_TOKEN";

}  // namespace qav1
