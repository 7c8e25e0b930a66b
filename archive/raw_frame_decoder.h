#pragma once

#include "beacon_filter.h"
#include "beacon_store.h"
#include "frame_buffer.h"
#include "frame_layout.h"
#include "record_model.h"

#include <cstdint>
#include <span>

namespace qav1 {

// Decodes frames given from their first address byte on, as the reader leaves a KISS
// frame in the buffer: the type byte 00 (a data frame of port 0) in slot 1, the frame from
// slot 2, the closing FEND after it. Only what the filter accepts is a beacon.
class RawFrameDecoder {
public:
    RawFrameDecoder() : filter_(buffer_) {}
    RawFrameDecoder(const RawFrameDecoder&) = delete;
    RawFrameDecoder& operator=(const RawFrameDecoder&) = delete;

    // The decoded record when the frame is a beacon frame, else nullptr.
    const TelemetryRecord* Decode(std::span<const std::uint8_t> frame)
    {
        constexpr std::uint8_t kDataFrameType = 0x00;
        const std::int64_t count = PutFrame(buffer_, kDataFrameType, frame);
        if (!filter_.Accepts(count, true)) return nullptr;
        DecodeFrame(buffer_, record_);
        return &record_;
    }

    // The beacon's 252 bytes from the type byte on, after Decode accepted it.
    BeaconFrame Frame() const { return BeaconFrame(buffer_.Slots() + FrameBuffer::kFirstSlot, kBeaconFrameBytes); }

private:
    FrameBuffer buffer_;
    BeaconFilter filter_;
    TelemetryRecord record_;
};

}  // namespace qav1
