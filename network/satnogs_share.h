#pragma once

#include "http_exchange.h"
#include "sids_form.h"

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qav1 {

// SatNOGS DB's SiDS endpoint, where shared frames go unless told otherwise.
inline constexpr const char* kSatnogsSidsUrl = "https://db.satnogs.org/api/telemetry/";

// Where and as whom to share.
struct ShareRequest {
    QUrl sidsUrl;
    std::int64_t noradId = 0;
    StationPlace station;
};

// One reception of this station that has not been shared yet.
struct ShareCandidate {
    std::int64_t reception = 0;       // the archive's reception, for the ledger
    std::vector<std::uint8_t> frame;  // from the first address byte on
    std::uint64_t receivedMs = 0;
};

// What a share did.
struct ShareReport {
    enum class Outcome {
        Done,         // every candidate was accepted
        Interrupted,  // stopped on request; what was accepted is in the ledger
        Failed,       // the server would not take a frame after every try; the rest waits
    };
    Outcome outcome = Outcome::Done;
    std::string reason;
    std::uint64_t sent = 0;     // accepted, and noted in the ledger
    std::uint64_t retries = 0;  // tries that were not accepted and were made again
};

struct ShareHooks {
    // The server accepted the candidate: it goes into the ledger before the next is sent.
    // Throws when the ledger cannot be written, which ends the share.
    std::function<void(const ShareCandidate& candidate)> accepted;
    // A try was not accepted (why): the next comes after this wait.
    std::function<void(const std::string& why, std::chrono::milliseconds wait)> retrying;
};

// Sends each candidate in order as a SiDS form POST, one at a time. A candidate is taken
// as shared only when the server answers 2xx; a failed try (no answer, any other status)
// is made again after a doubling wait (a Retry-After is heeded), up to kTries in all, and
// then the share ends with the reason, the candidate and those after it left for the next.
ShareReport ShareFrames(HttpExchange& http, const ShareRequest& request, std::span<const ShareCandidate> candidates,
                        const ShareHooks& hooks);

// The tries of one frame, and the first wait between them (then 2×, 4×, ...).
inline constexpr int kTries = 5;
inline constexpr std::chrono::milliseconds kFirstRetryWait{500};

}  // namespace qav1
