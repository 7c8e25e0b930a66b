#pragma once

#include "satnogs_share.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace qav1 {

// How a live share sends, retries and gives up.
struct ShareSenderOptions {
    ShareRequest request;
    // The most frames that wait for the server; a frame offered beyond is left out.
    std::size_t mostWaiting = 100'000;
    std::chrono::milliseconds firstRetry = kFirstRetryWait;
    std::chrono::milliseconds longestRetry{std::chrono::seconds(30)};
    // A frame the server refuses for itself (a 4xx other than 408 and 429) is tried so
    // many times and then left out; a server that is down or busy is waited for.
    int triesOfRefused = kTries;
};

// What became of the frames offered to a live share.
struct ShareTotals {
    std::uint64_t sent = 0;         // accepted (HTTP 2xx), each once
    std::uint64_t retries = 0;      // tries that were not accepted and were made again
    std::uint64_t withoutTime = 0;  // left out: no reception time
    std::uint64_t refused = 0;      // left out: the server refused them
    std::uint64_t queueFull = 0;    // left out: too many were waiting
    std::uint64_t unsent = 0;       // still waiting when the share ended
    std::string lastFailure;        // why the last try failed
};

// Something the user should hear of as it happens: the server cannot be reached or
// refuses, takes frames again, left a frame out. Called on the sender's thread.
using ShareNotice = std::function<void(const std::string&)>;

// Shares the beacons of a live link as they come: Offer queues a frame and returns at
// once, and a thread of its own posts the frames in order by the SiDS convention (its own
// HttpExchange, hence a QCoreApplication must exist). A frame leaves the queue only when
// the server accepted it, or refused it for itself after every try; while the server is
// down or throttles, the frame at the head is tried again after doubling waits, and the
// others wait behind it.
class ShareSender {
public:
    ShareSender(ShareSenderOptions options, ShareNotice notice);
    ~ShareSender();
    ShareSender(const ShareSender&) = delete;
    ShareSender& operator=(const ShareSender&) = delete;

    // One frame, from the first address byte on, and its reception time (ms since 1970,
    // UTC). A frame without a time is never sent, only counted.
    void Offer(std::span<const std::uint8_t> frame, std::optional<std::uint64_t> receivedMs);

    // Waits for the waiting frames to be sent while the server accepts some, giving up once
    // none was accepted for `patience` or keepGoing says stop; then stops the thread. The
    // frames still waiting are counted as unsent.
    ShareTotals Finish(std::chrono::milliseconds patience, const std::function<bool()>& keepGoing = {});

    ShareTotals Totals() const;

private:
    void Run();
    // Tries the frame at the head until it is settled; false when stopped meanwhile.
    bool SendHead(HttpExchange& http, const ShareCandidate& head);
    void Settle(bool accepted, const std::string& why);
    void Say(const std::string& text) const;

    ShareSenderOptions options_;
    ShareNotice notice_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    std::deque<ShareCandidate> waiting_;
    std::atomic<bool> stop_{false};
    bool failing_ = false;
    ShareTotals totals_;
    std::thread thread_;  // last: started once everything above is made
};

}  // namespace qav1
