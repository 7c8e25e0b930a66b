#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace qav1 {

// The recording of a live stream that keeps the time each beacon frame arrived: every
// byte received, unchanged and in order, and right before each beacon frame that the
// link gave a time of its own (it came without a timestamp frame), one timestamp frame
// holding that time (TimestampFrameBytes). Decoding the recording later gives every
// beacon the reception time the live run gave it.
//
// A frame's time is known only once its closing FEND has been read, so the bytes of the
// step in progress are held back until the step ends. A step that grows beyond
// kLongestHeldStep (far more than a beacon frame can take, escaped) is written as it
// comes and gets no timestamp frame: memory stays bounded however long a stretch
// without FEND is.
class StampedRecording {
public:
    using Write = std::function<bool(std::span<const std::uint8_t>)>;
    static constexpr std::size_t kLongestHeldStep = 4096;

    explicit StampedRecording(Write write) : write_(std::move(write)) {}

    // A block as it was received, before any step reads it. False once a write failed.
    bool Received(std::span<const std::uint8_t> block);

    // The step in progress ended `end` bytes into the stream; `stamp`: the time to write
    // before it. False once a write failed.
    bool StepEnded(std::uint64_t end, std::optional<std::uint64_t> stamp);

    // True while every byte of the step in progress is still held, so that a timestamp
    // frame can still go before it.
    bool HoldsWholeStep() const { return !partWritten_; }

    // Writes every byte held (a connection ends); the step in progress gets no stamp.
    bool Flush();

private:
    bool WriteHeld(std::size_t count);

    Write write_;
    std::vector<std::uint8_t> held_;
    std::size_t heldFrom_ = 0;     // held_[heldFrom_..] are the bytes not yet written
    std::uint64_t unwritten_ = 0;  // the stream offset of held_[heldFrom_]
    bool partWritten_ = false;
    bool failed_ = false;
};

}  // namespace qav1
