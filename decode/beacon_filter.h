#pragma once

#include "frame_buffer.h"

#include <cstdint>
#include <string>

namespace qav1 {

// Tells the satellite's beacon frames from every other frame of a capture, from the
// type byte, the two AX.25 address fields, the way the frame ended and its length.
class BeaconFilter {
public:
    // The byte count of every beacon frame: its content slots and the closing FEND.
    static constexpr std::int64_t kBeaconByteCount = kBeaconSlots;

    explicit BeaconFilter(const FrameBuffer& buffer) : buffer_(buffer) {}

    // The address field whose six character bytes begin at firstSlot, with its SSID byte
    // in the slot after them: "QAV-1", "CQ", ...
    std::string AddressText(int firstSlot) const;

    // True when the frame just read is a beacon frame to decode.
    bool Accepts(std::int64_t byteCount, bool closed) const;

private:
    const FrameBuffer& buffer_;
};

}  // namespace qav1
