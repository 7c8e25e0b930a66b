#pragma once

#include "decode_run.h"

#include <QElapsedTimer>

#include <functional>

#include <chrono>
#include <cstdint>

namespace qav1 {

// The window's side of a long piece of work on its own thread (a decode run, its export):
// Yield lets the window process its pending events once `interval` has passed since the
// last time, and answers Abandon once the program is closing. Yield is cheap enough to be
// called after every few kilobytes: it reads the clock only every few calls.
class EventPacer {
public:
    // The window processes its events at most this often while work goes on.
    static constexpr std::chrono::milliseconds kInterval{10};

    // Starts a new piece of work: the first clock check lets the window in.
    void Start();

    YieldAnswer Yield();

    // The program is closing: every following Yield answers Abandon.
    void Abandon() { abandonRequested_ = true; }
    bool AbandonRequested() const { return abandonRequested_; }

    // Runs just before each batch of the window's events, so that what it shows (how far
    // the work has come) is painted in that batch.
    void SetBeforeBatch(std::function<void()> beforeBatch) { beforeBatch_ = std::move(beforeBatch); }

    // Tests let the window in at every clock check.
    void SetInterval(std::chrono::nanoseconds interval) { interval_ = interval; }

    // How often the window got in since Start.
    std::uint64_t Batches() const { return batches_; }

private:
    std::chrono::nanoseconds interval_ = kInterval;
    bool abandonRequested_ = false;
    unsigned callsSinceClockCheck_ = 0;
    std::uint64_t batches_ = 0;
    QElapsedTimer sinceLastBatch_;
    std::function<void()> beforeBatch_;
};

}  // namespace qav1
