#pragma once

#include <QByteArray>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qav1 {

// One frame of SatNOGS DB's telemetry list, as heard by one station.
struct NetworkFrame {
    std::vector<std::uint8_t> frame;  // from the first address byte on
    std::uint64_t receivedMs = 0;     // its "timestamp", UTC
    std::optional<std::string> observer;
    std::optional<std::int64_t> stationId;
    std::optional<std::int64_t> observationId;
};

// The frames of one answer, and the entries that were no frame.
struct TelemetryPage {
    std::vector<NetworkFrame> frames;
    std::uint64_t entriesNotUnderstood = 0;  // no object, no hex "frame" or no "timestamp"
    std::optional<QUrl> next;                // a "next" member of a paged object, when it has one
};

// Why an answer holds no page at all.
struct PageRefusal {
    std::string reason;
};

// Reads an answer of the telemetry endpoint: a JSON list of objects with "frame" (hex),
// "timestamp" (ISO 8601; UTC when it names no offset) and "observer", optionally
// "station_id" and "observation_id". An object {"results": [...], "next": URL} is read
// the same way.
std::variant<TelemetryPage, PageRefusal> ReadTelemetryPage(const QByteArray& body);

// A time as SatNOGS writes it: "2023-05-03T07:38:56Z", "2023-05-03T07:38:56.077+00:00";
// digits past the milliseconds are dropped. Nothing for another text or a time before 1970.
std::optional<std::uint64_t> ReadNetworkTime(const QString& text);

// The target of the rel="next" link of a Link header, resolved against the page's URL;
// nothing when the header names none.
std::optional<QUrl> NextPageLink(const QByteArray& linkHeader, const QUrl& pageUrl);

}  // namespace qav1
