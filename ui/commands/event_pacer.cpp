#include "event_pacer.h"

#include <QCoreApplication>

namespace qav1 {
namespace {

// The clock is read only every few calls; a call comes every few microseconds.
constexpr unsigned kCallsPerClockCheck = 8;

}  // namespace

void EventPacer::Start()
{
    abandonRequested_ = false;
    callsSinceClockCheck_ = 0;
    batches_ = 0;
    sinceLastBatch_.start();
}

YieldAnswer EventPacer::Yield()
{
    if (!abandonRequested_ && ++callsSinceClockCheck_ >= kCallsPerClockCheck) {
        callsSinceClockCheck_ = 0;
        if (batches_ == 0 || std::chrono::nanoseconds(sinceLastBatch_.nsecsElapsed()) >= interval_) {
            if (beforeBatch_) beforeBatch_();
            QCoreApplication::processEvents();
            ++batches_;
            sinceLastBatch_.start();
        }
    }
    return abandonRequested_ ? YieldAnswer::Abandon : YieldAnswer::Continue;
}

}  // namespace qav1
