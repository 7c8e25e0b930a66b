#pragma once

#include "frame_buffer.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <span>

namespace qav1 {

// The field readers: little-endian fields of the frame buffer, given the slot of the
// field's first byte. The integer readers deliver no value when a slot lies outside
// 1..512; ReadU32 delivers the whole unsigned range (the fields it reads are byte
// counters). They give the same whole numbers as assembling the field's bytes one at a
// time, which the tests check on every slot against a plain model.
namespace detail {

// True when slots position .. position + width - 1 all lie inside the buffer.
constexpr bool FieldInside(int position, int width)
{
    const long long first = position;
    return FrameBuffer::Holds(first) && FrameBuffer::Holds(first + width - 1);
}

// The unsigned little-endian value of width bytes from position on.
inline std::uint32_t UnsignedField(const FrameBuffer& buffer, int position, int width)
{
    std::uint32_t value = 0;
    for (int k = width - 1; k >= 0; --k) value = (value << 8) | buffer.At(position + k);
    return value;
}

}  // namespace detail

inline std::optional<std::int16_t> ReadS16(const FrameBuffer& buffer, int position)
{
    if (!detail::FieldInside(position, 2)) return std::nullopt;
    return static_cast<std::int16_t>(detail::UnsignedField(buffer, position, 2));
}

inline std::optional<std::int32_t> ReadU16(const FrameBuffer& buffer, int position)
{
    if (!detail::FieldInside(position, 2)) return std::nullopt;
    return static_cast<std::int32_t>(detail::UnsignedField(buffer, position, 2));
}

inline std::optional<std::int32_t> ReadS32(const FrameBuffer& buffer, int position)
{
    if (!detail::FieldInside(position, 4)) return std::nullopt;
    return static_cast<std::int32_t>(detail::UnsignedField(buffer, position, 4));
}

inline std::optional<std::uint32_t> ReadU32(const FrameBuffer& buffer, int position)
{
    if (!detail::FieldInside(position, 4)) return std::nullopt;
    return detail::UnsignedField(buffer, position, 4);
}

// The four bytes as an IEEE 754 single; a slot outside 1..512 reads as zero. Never fails.
inline float ReadF32(const FrameBuffer& buffer, int position)
{
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k) {
        const long long slot = static_cast<long long>(position) + k;
        const std::uint32_t byte = FrameBuffer::Holds(slot) ? buffer.At(static_cast<int>(slot)) : 0;
        bits = (bits << 8) | byte;
    }
    return std::bit_cast<float>(bits);
}

// The frame layout's reads: the readers above at a slot fixed at compile time inside the
// buffer, where they cannot fail. Inlined, the bounds check folds away and a read costs a
// few instructions.
template <int Position>
std::int16_t ReadS16At(const FrameBuffer& buffer)
{
    static_assert(detail::FieldInside(Position, 2));
    return *ReadS16(buffer, Position);
}

template <int Position>
std::int32_t ReadU16At(const FrameBuffer& buffer)
{
    static_assert(detail::FieldInside(Position, 2));
    return *ReadU16(buffer, Position);
}

template <int Position>
std::int32_t ReadS32At(const FrameBuffer& buffer)
{
    static_assert(detail::FieldInside(Position, 4));
    return *ReadS32(buffer, Position);
}

template <int Position>
std::uint32_t ReadU32At(const FrameBuffer& buffer)
{
    static_assert(detail::FieldInside(Position, 4));
    return *ReadU32(buffer, Position);
}

template <int Position>
float ReadF32At(const FrameBuffer& buffer)
{
    static_assert(detail::FieldInside(Position, 4));
    return ReadF32(buffer, Position);
}

}  // namespace qav1
