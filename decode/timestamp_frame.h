#pragma once

#include "frame_buffer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qav1 {

// A KISS timestamp frame, as demodulators such as gr-satellites write one before every
// frame they pass on: type byte 9, then eight bytes (KISS-escaped like any content)
// holding a big-endian count of milliseconds since 1970-01-01 00:00:00 UTC, leap seconds
// not counted. Read by the same reader as every other frame, it is the type byte and the
// eight bytes in slots 1..9 and the closing FEND in slot 10.
inline constexpr std::uint8_t kTimestampFrameType = 9;
inline constexpr int kTimestampBytes = 8;
inline constexpr std::int64_t kTimestampFrameCount = 1 + kTimestampBytes + 1;

// The time a frame just read into the buffer holds when it is a timestamp frame: type
// byte 9, exactly eight bytes after unescaping, ended by a FEND read from the file.
// Nothing for every other frame.
inline std::optional<std::uint64_t> TimestampFrameTime(const FrameBuffer& buffer, std::int64_t byteCount, bool closed)
{
    if (byteCount != kTimestampFrameCount || !closed || buffer.At(1) != kTimestampFrameType) return std::nullopt;
    std::uint64_t ms = 0;
    for (int slot = 2; slot < 2 + kTimestampBytes; ++slot) ms = (ms << 8) | buffer.At(slot);
    return ms;
}

// The KISS bytes of a timestamp frame holding ms: FEND, type byte 9, the eight bytes
// big-endian and escaped, FEND. Read with the escape flag clear, it leaves it clear.
inline std::vector<std::uint8_t> TimestampFrameBytes(std::uint64_t ms)
{
    std::vector<std::uint8_t> bytes{0xC0, kTimestampFrameType};
    for (int shift = 8 * (kTimestampBytes - 1); shift >= 0; shift -= 8) {
        const auto byte = static_cast<std::uint8_t>(ms >> shift);
        if (byte == 0xC0) {
            bytes.insert(bytes.end(), {0xDB, 0xDC});
        } else if (byte == 0xDB) {
            bytes.insert(bytes.end(), {0xDB, 0xDD});
        } else {
            bytes.push_back(byte);
        }
    }
    bytes.push_back(0xC0);
    return bytes;
}

}  // namespace qav1
