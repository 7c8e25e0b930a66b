#pragma once

#include "access_token.h"
#include "http_exchange.h"
#include "telemetry_page.h"

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qav1 {

// SatNOGS DB's public address, where a pull goes unless told otherwise.
inline constexpr const char* kSatnogsDbUrl = "https://db.satnogs.org";

// What to pull: the telemetry of one satellite, received in a span of time.
struct PullRequest {
    QUrl dbUrl;
    std::int64_t noradId = 0;
    std::optional<std::uint64_t> since;  // ms, UTC; from the first frame when none
    std::optional<std::uint64_t> until;  // ms, UTC; to the last frame when none
    std::optional<AccessToken> token;
};

// What storing one page did.
struct PageStored {
    std::uint64_t beacons = 0;
    std::uint64_t newBeacons = 0;
    std::uint64_t newReceptions = 0;
};

// What a pull did, page by page.
struct PullReport {
    enum class Outcome {
        Done,         // every page pulled and stored
        Interrupted,  // stopped on request; the pages stored so far stay
        Failed,       // an answer or the network said no; the pages stored so far stay
    };
    Outcome outcome = Outcome::Done;
    std::string reason;
    std::uint64_t pages = 0;
    std::uint64_t frames = 0;
    std::uint64_t beacons = 0;
    std::uint64_t newBeacons = 0;
    std::uint64_t newReceptions = 0;
    std::uint64_t entriesNotUnderstood = 0;
    std::uint64_t throttled = 0;                  // answers 429 waited out
    std::optional<std::uint64_t> newestReceived;  // the latest frame time of every page
};

// Where the pages go, and who hears of the waits.
struct PullHooks {
    // Stores a page's frames as one transaction: the page's address, its bytes and what
    // they say; throws on a failure of the store.
    std::function<PageStored(const QUrl& url, const QByteArray& body, const TelemetryPage& page)> storePage;
    // The server asked to wait (429): this long, before asking again.
    std::function<void(std::chrono::milliseconds wait)> throttled;
    // A page was stored; the report as it stands.
    std::function<void(const PullReport& report)> pageStored;
};

// The first page's address: {dbUrl}/api/telemetry/?satellite=ID&start=…&end=…&format=json.
QUrl TelemetryUrl(const PullRequest& request);

// Pulls every page of the request, following each answer's rel="next" link (only to the
// same server), and hands each to storePage as it arrives. An answer 429 waits as its
// Retry-After says (or a doubling wait) and asks again; any other answer but 2xx, an
// answer that is no page and a failed connection end the pull with the reason.
PullReport PullTelemetry(HttpExchange& http, const PullRequest& request, const PullHooks& hooks);

}  // namespace qav1
