/*
 * Runs a thread of its own that posts offered frames to the SiDS endpoint one at a time, in queue
 * order. Offer, Totals and Finish run on the caller's threads and touch waiting_, totals_ and
 * failing_ only under mutex_. The sender thread copies the head under the lock, sends it without
 * the lock, and pops it in Settle only once it is settled, so Offer can keep appending meanwhile.
 * wake_ tells the thread that a frame or a stop arrived, and settled_ tells Finish that the head
 * left. stop_ is atomic because the HttpExchange's keepGoing reads it without the lock.
 */
#include "share_sender.h"

#include "reception_time_text.h"
#include "retry_wait.h"

namespace qav1 {

namespace {

// The server refuses this frame for itself: trying again soon will not change its mind.
bool RefusedForItself(const ExchangeAnswer& answer)
{
    // 408 and 429 are 4xx answers that mean the server is busy rather than refusing the frame, so
    // they are retried without limit, like 5xx answers and network failures.
    return answer.outcome == ExchangeAnswer::Outcome::Answered && answer.status >= 400 && answer.status < 500 &&
           answer.status != 408 && answer.status != 429;
}

std::string Seconds(std::chrono::milliseconds wait)
{
    // The wait is rounded to tenths: 1250 ms gives 13 tenths and "1.3 s"; 30000 ms gives 300 and
    // "30 s", with no decimal.
    const auto tenths = (wait.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

constexpr std::chrono::milliseconds kLookEvery{100};

}  // namespace

ShareSender::ShareSender(ShareSenderOptions options, ShareNotice notice)
    : options_(std::move(options)), notice_(std::move(notice)), thread_([this] { Run(); })
{
}

ShareSender::~ShareSender()
{
    // The flag is set before the notify so that Run's wait predicate sees it. The exchange's
    // keepGoing reads it too, which aborts a request or a wait in progress.
    stop_ = true;
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ShareSender::Offer(std::span<const std::uint8_t> frame, std::optional<std::uint64_t> receivedMs)
{
    const std::lock_guard lock(mutex_);
    // A frame without a time is counted and dropped before the size check, so it never takes queue
    // space.
    if (!receivedMs) {
        ++totals_.withoutTime;
        return;
    }
    // When the queue is full, the frame is counted and dropped.
    if (waiting_.size() >= options_.mostWaiting) {
        ++totals_.queueFull;
        return;
    }
    waiting_.push_back(ShareCandidate{.reception = 0, .frame = {frame.begin(), frame.end()}, .receivedMs = *receivedMs});
    wake_.notify_all();
}

ShareTotals ShareSender::Finish(std::chrono::milliseconds patience, const std::function<bool()>& keepGoing)
{
    {
        std::unique_lock lock(mutex_);
        // sent plus refused counts the frames that have left the queue; any change means progress
        // and renews the patience.
        auto sentBefore = totals_.sent + totals_.refused;
        auto giveUpAt = std::chrono::steady_clock::now() + patience;
        while (!waiting_.empty() && std::chrono::steady_clock::now() < giveUpAt && (!keepGoing || keepGoing())) {
            // Woken by Settle's notify or after kLookEvery, so the deadline and keepGoing are
            // looked at about every 100 ms.
            settled_.wait_for(lock, kLookEvery);
            if (totals_.sent + totals_.refused != sentBefore) {
                sentBefore = totals_.sent + totals_.refused;
                // With a patience of 10 s, a frame settled at 7 s moves the give-up to 17 s.
                giveUpAt = std::chrono::steady_clock::now() + patience;
            }
        }
        // Setting the flag under the lock means Run, which checks stop_ inside its wait predicate,
        // cannot miss it between its check and its wait.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // After the join no other thread touches the queue, so the unsent count is final.
    const std::lock_guard lock(mutex_);
    totals_.unsent = waiting_.size();
    return totals_;
}

ShareTotals ShareSender::Totals() const
{
    const std::lock_guard lock(mutex_);
    ShareTotals totals = totals_;
    totals.unsent = waiting_.size();
    return totals;
}

void ShareSender::Run()
{
    // keepGoing reads stop_, so a stop cancels an exchange or a retry wait within about kAskEvery.
    HttpExchange http([this] { return !stop_; });
    for (;;) {
        ShareCandidate head;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
            if (stop_) return;
            // The head is copied and stays in the queue until Settle pops it, so Finish still sees
            // it as waiting.
            head = waiting_.front();
        }
        // False means a stop came during the send; the head stays queued and is counted as unsent.
        if (!SendHead(http, head)) return;
    }
}

bool ShareSender::SendHead(HttpExchange& http, const ShareCandidate& head)
{
    const ShareRequest& request = options_.request;
    const ExchangeRequest post{.method = ExchangeRequest::Method::Post,
                               .url = request.sidsUrl,
                               .headers = {},
                               .formBody = SidsForm(request.noradId, request.station, head.frame, head.receivedMs)};
    Backoff backoff(options_.firstRetry, options_.longestRetry);
    std::string lastSaid;
    // refusals counts only the answers RefusedForItself accepts; other failures are retried until
    // the server accepts or a stop comes.
    for (int refusals = 0;;) {
        const ExchangeAnswer answer = http.Exchange(post);
        if (answer.outcome == ExchangeAnswer::Outcome::Cancelled) return false;
        if (answer.Accepted()) {
            Settle(true, {});
            return true;
        }
        const std::string why = answer.outcome == ExchangeAnswer::Outcome::NetworkFailed
                                    ? "cannot reach the server: " + answer.reason
                                    : "the server answered " + answer.Described();
        // With triesOfRefused at 5, the fifth refusal settles the frame as refused and the queue
        // moves on.
        if (RefusedForItself(answer) && ++refusals >= options_.triesOfRefused) {
            Settle(false, why);
            Say("SatNOGS share: the frame received at " + ReceptionTimeText(head.receivedMs) + " is left out: " + why +
                " (" + std::to_string(refusals) + " tries)");
            return true;
        }
        const auto retryAfter = answer.Header("Retry-After");
        const std::chrono::milliseconds wait =
            backoff.Next(retryAfter ? RetryAfter(*retryAfter, QDateTime::currentDateTimeUtc()) : std::nullopt);
        bool newReason = false;
        {
            const std::lock_guard lock(mutex_);
            ++totals_.retries;
            // newReason is true at the first failure after a success, or when this reason differs
            // from the one stored by the previous failure or refusal.
            newReason = !failing_ || totals_.lastFailure != why;
            failing_ = true;
            totals_.lastFailure = why;
        }
        // A server that stays down is told once, not at every try.
        if (newReason && why != lastSaid) {
            Say("SatNOGS share: not accepted (" + why + "): trying again in " + Seconds(wait));
            lastSaid = why;
        }
        if (!http.Wait(wait)) return false;
    }
}

void ShareSender::Settle(bool accepted, const std::string& why)
{
    bool recovered = false;
    {
        const std::lock_guard lock(mutex_);
        // Only the sender thread pops, and only after sending the head it copied, so the entry
        // removed is that frame.
        waiting_.pop_front();
        if (accepted) {
            ++totals_.sent;
            // recovered is true only when an accepted frame follows failures, so the notice comes
            // once per outage.
            recovered = failing_;
            failing_ = false;
        } else {
            ++totals_.refused;
            totals_.lastFailure = why;
        }
    }
    settled_.notify_all();
    // It is said after the lock is released, so a notice callback that calls Totals does not
    // deadlock on mutex_.
    if (recovered) Say("SatNOGS share: the server takes frames again");
}

void ShareSender::Say(const std::string& text) const
{
    if (notice_) notice_(text);
}

}  // namespace qav1
