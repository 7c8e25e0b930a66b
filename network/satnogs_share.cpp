/*
 * Sends a batch of archived frames to a SiDS endpoint as one form POST per candidate, in order,
 * and stops at the first candidate that cannot be delivered. Each candidate gets its own Backoff
 * and up to kTries tries. The accepted hook runs only after a 2xx, and only then does the next
 * candidate start, so the hook hears only of frames the server took.
 */
#include "satnogs_share.h"

#include "retry_wait.h"

namespace qav1 {

namespace {

// With a first wait of 500 ms and five tries, the doubling waits are 0.5, 1, 2 and 4 s, below this
// cap. A Retry-After is bounded by Backoff::kLongestWish instead.
constexpr std::chrono::milliseconds kLongestRetryWait{std::chrono::seconds(30)};

}  // namespace

ShareReport ShareFrames(HttpExchange& http, const ShareRequest& request, std::span<const ShareCandidate> candidates,
                        const ShareHooks& hooks)
{
    ShareReport report;
    const auto end = [&report](ShareReport::Outcome outcome, std::string reason) {
        report.outcome = outcome;
        report.reason = std::move(reason);
        return report;
    };
    for (const ShareCandidate& candidate : candidates) {
        const ExchangeRequest post{.method = ExchangeRequest::Method::Post,
                               .url = request.sidsUrl,
                               .headers = {},
                               .formBody = SidsForm(request.noradId, request.station, candidate.frame, candidate.receivedMs)};
        Backoff backoff(kFirstRetryWait, kLongestRetryWait);
        // tries counts from 1. Every failure is retried alike, whether the network failed or the
        // server gave any status outside 2xx.
        for (int tries = 1;; ++tries) {
            const ExchangeAnswer answer = http.Exchange(post);
            if (answer.outcome == ExchangeAnswer::Outcome::Cancelled) return end(ShareReport::Outcome::Interrupted, "interrupted");
            if (answer.Accepted()) break;
            const std::string why = answer.outcome == ExchangeAnswer::Outcome::NetworkFailed
                                        ? "cannot reach the server: " + answer.reason
                                        : "the server answered " + answer.Described();
            // The last failure ends the share without another wait, so kTries tries involve at
            // most kTries − 1 waits.
            if (tries == kTries) {
                return end(ShareReport::Outcome::Failed, why + " (" + std::to_string(kTries) + " tries)");
            }
            const auto retryAfter = answer.Header("Retry-After");
            const std::chrono::milliseconds wait =
                backoff.Next(retryAfter ? RetryAfter(*retryAfter, QDateTime::currentDateTimeUtc()) : std::nullopt);
            ++report.retries;
            if (hooks.retrying) hooks.retrying(why, wait);
            if (!http.Wait(wait)) return end(ShareReport::Outcome::Interrupted, "interrupted");
        }
        // A throw after acceptance ends the share: the frame was taken but not noted, and sent
        // does not count it.
        try {
            if (hooks.accepted) hooks.accepted(candidate);
        } catch (const std::exception& failure) {
            return end(ShareReport::Outcome::Failed, std::string("accepted, but the ledger was not written: ") +
                                                         failure.what());
        }
        ++report.sent;
    }
    return report;
}

}  // namespace qav1
