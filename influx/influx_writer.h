#pragma once

#include "influx_endpoint.h"
#include "influx_http.h"
#include "influx_queue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace qav1 {

struct InfluxWriterOptions {
    InfluxEndpoint endpoint;
    std::string queuePath;
    std::uint64_t queueLimitBytes = std::uint64_t{1} << 30;
    // A batch is sent once it holds batchLines points, or its first point has waited
    // batchAge; it never holds more than batchBytes (well under InfluxDB's 25 MB limit).
    std::uint64_t batchLines = 5000;
    std::uint64_t batchBytes = std::uint64_t{12} << 20;
    std::chrono::milliseconds batchAge{1000};
    // After a failed attempt the batch is sent again after firstRetry, twice as long after
    // each further failure, up to longestRetry.
    std::chrono::milliseconds firstRetry{500};
    std::chrono::milliseconds longestRetry{30000};
    // Drain gives up when InfluxDB has taken no point for so long.
    std::chrono::milliseconds drainPatience{60000};
    long requestTimeoutSeconds = 120;
    // A full queue makes Add wait for room while InfluxDB takes points (a capture, which
    // can wait), instead of dropping the new points at once (a live link, which cannot).
    bool waitWhenFull = false;
};

// What became of the points given to a writer.
struct InfluxTotals {
    std::uint64_t written = 0;    // accepted by InfluxDB
    std::uint64_t retried = 0;    // sent again after a failed attempt (each point once)
    std::uint64_t refused = 0;    // refused by InfluxDB, which said why
    std::uint64_t notQueued = 0;  // dropped: the queue was full, or could not be written
    std::uint64_t waiting = 0;    // still in the queue, for a later attempt or run
    bool halted = false;          // InfluxDB refuses every write as asked (401, 404, ...)
    std::string lastFailure;      // why points wait: InfluxDB's message or the connection's failure
};

// Something the user should hear of as it happens: InfluxDB cannot be reached, takes
// points again, refused some (in its own words), the queue is full. Called on the
// writer's thread.
using InfluxNotice = std::function<void(const std::string&)>;

// Sends line protocol points to InfluxDB on a thread of its own, as Telegraf would:
// every point is first added to the queue on disk (InfluxQueue), then sent from it in
// batches; only points InfluxDB accepted, or refused with its message, leave the queue.
// An attempt that fails (no answer, 5xx, 429) is made again with growing pauses; a 413
// splits the batch; a 400 that names lines refuses those and sends the others.
class InfluxWriter {
public:
    // Opens the queue (whose points left by an earlier run are sent first) and starts the
    // thread; nullptr, with the reason, when the queue cannot be used.
    static std::unique_ptr<InfluxWriter> Start(InfluxWriterOptions options, InfluxNotice notice, std::string& whyNot);
    ~InfluxWriter();
    InfluxWriter(const InfluxWriter&) = delete;
    InfluxWriter& operator=(const InfluxWriter&) = delete;

    // Queues `count` whole lines (each ending in LF).
    void Add(std::string_view lines, std::uint64_t count);

    // Sends every queued point at once, and returns when none is left, sending halted,
    // or InfluxDB took none for drainPatience (they then stay in the queue).
    void Drain();

    InfluxTotals Totals() const;
    // The totals since the last call (or the start: the points an earlier run left count
    // too); waiting, halted and the failure as they are now.
    InfluxTotals TakeTotals();
    const InfluxWriterOptions& Options() const { return options_; }

private:
    enum class Sent { Done, TryAgain, Halt, Stopped };

    InfluxWriter(InfluxWriterOptions options, InfluxNotice notice, std::unique_ptr<InfluxQueue> queue);
    void Run();
    bool ReadyToSend(std::chrono::steady_clock::time_point now) const;
    Sent Send(std::string_view bytes, std::uint64_t lines, std::uint64_t end, std::uint64_t consumed);
    Sent Split(std::string_view bytes, std::uint64_t lines, std::uint64_t end, std::uint64_t consumed);
    void Settle(std::uint64_t end, std::uint64_t consumed, std::uint64_t written, std::uint64_t refused);
    void CountRetried(std::string_view bytes, std::uint64_t end);
    void Say(const std::string& text) const;

    InfluxWriterOptions options_;
    InfluxNotice notice_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    std::unique_ptr<InfluxQueue> queue_;
    std::atomic<bool> stop_{false};
    bool draining_ = false;
    bool failing_ = false;
    bool full_ = false;
    std::chrono::steady_clock::time_point oldest_;
    std::chrono::steady_clock::time_point lastProgress_;
    std::uint64_t retriedEnd_ = 0;
    std::uint64_t maxLines_;
    InfluxTotals totals_;
    InfluxTotals taken_;  // the totals at the last TakeTotals
    std::unique_ptr<HttpPoster> poster_;
    std::thread thread_;  // last: started once everything above is made
};

}  // namespace qav1
