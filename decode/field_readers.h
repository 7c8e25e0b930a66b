#pragma once

#include "frame_buffer.h"
#include "user_message.h"

#include <cstdint>
#include <optional>
#include <span>

namespace qav1 {

// Assembles a little-endian integer from bytes[first..last] of an array whose first
// index is lowestIndex (the least significant byte at first). A last of 0 or less means
// the array's last index. Only the byte at last counts as signed, and only when
// isUnsigned is false and more than one byte is assembled. Bounds with last < first or
// first < 0 show the bounds message through notify and give -1; any other failure (an
// index outside the array) gives 0 without a message.
double AssembleLittleEndian(std::span<const std::uint8_t> bytes, int lowestIndex, int first,
                            int last, bool isUnsigned, const MessageSink& notify);

// Little-endian field readers over the frame buffer, given the slot of the field's first
// byte. The integer readers deliver no value when a slot lies outside 1..512.
std::optional<std::int16_t> ReadS16(const FrameBuffer& buffer, int position);
std::optional<std::int32_t> ReadU16(const FrameBuffer& buffer, int position);
std::optional<std::int32_t> ReadS32(const FrameBuffer& buffer, int position);
std::optional<std::uint32_t> ReadU32(const FrameBuffer& buffer, int position);

// The four bytes as an IEEE 754 single; a slot outside 1..512 reads as zero. Never fails.
float ReadF32(const FrameBuffer& buffer, int position);

}  // namespace qav1
