/*
 * Holds back the bytes of the step in progress and writes them when the step ends, with a
 * timestamp frame first when a stamp is given and the step was held whole. Received drops the
 * bytes already written, and it writes everything once more than kLongestHeldStep is held. After
 * one failed write, no later write is tried.
 */
#include "stamped_recording.h"

#include "timestamp_frame.h"

#include <algorithm>

namespace qav1 {

bool StampedRecording::WriteHeld(std::size_t count)
{
    count = std::min(count, held_.size() - heldFrom_);
    if (count > 0 && !failed_) {
        failed_ = !write_(std::span<const std::uint8_t>(held_.data() + heldFrom_, count));
    }
    heldFrom_ += count;
    unwritten_ += count;
    return !failed_;
}

bool StampedRecording::Received(std::span<const std::uint8_t> block)
{
    // A block is read only once the steps have used up the one before: what is held now
    // is the step in progress.
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(heldFrom_));
    heldFrom_ = 0;
    if (held_.size() > kLongestHeldStep) {
        partWritten_ = true;
        WriteHeld(held_.size());
        held_.clear();
        heldFrom_ = 0;
    }
    held_.insert(held_.end(), block.begin(), block.end());
    return !failed_;
}

bool StampedRecording::StepEnded(std::uint64_t end, std::optional<std::uint64_t> stamp)
{
    if (stamp && !partWritten_ && !failed_) {
        const std::vector<std::uint8_t> frame = TimestampFrameBytes(*stamp);
        failed_ = !write_(frame);
    }
    partWritten_ = false;
    // The step used end minus unwritten_ of the held bytes: with bytes held from stream offset
    // 100, a step ending at 160 writes 60.
    return WriteHeld(end > unwritten_ ? static_cast<std::size_t>(end - unwritten_) : 0);
}

bool StampedRecording::Flush()
{
    partWritten_ = true;
    return WriteHeld(held_.size());
}

}  // namespace qav1
