#include "field_readers.h"

#include <bit>
#include <cstddef>

namespace qav1 {
namespace {

constexpr const char* kBoundsMessage = "Start record can not be greater then End record...!";

// True when slots position .. position + width - 1 all lie inside the buffer.
constexpr bool FieldInside(int position, int width)
{
    const long long first = position;
    return FrameBuffer::Holds(first) && FrameBuffer::Holds(first + width - 1);
}

// The unsigned little-endian value of width bytes from position on.
std::uint32_t Unsigned(const FrameBuffer& buffer, int position, int width)
{
    std::uint32_t value = 0;
    for (int k = width - 1; k >= 0; --k) value = (value << 8) | buffer.At(position + k);
    return value;
}

}  // namespace

double AssembleLittleEndian(std::span<const std::uint8_t> bytes, int lowestIndex, int first,
                            int last, bool isUnsigned, const MessageSink& notify)
{
    const long long highestIndex = static_cast<long long>(lowestIndex) + static_cast<long long>(bytes.size()) - 1;
    long long top = last;
    if (top <= 0) top = highestIndex;
    if (top < first || first < 0) {
        if (notify) notify(UserMessage{UserMessage::Icon::Information, std::string(), kBoundsMessage});
        return -1;
    }
    // An index outside the array ends the assembly with 0 and no message.
    if (first < lowestIndex || top > highestIndex) return 0;

    auto byteAt = [&](long long index) { return static_cast<double>(bytes[static_cast<std::size_t>(index - lowestIndex)]); };
    double value = byteAt(first);
    double weight = 1;
    for (long long index = static_cast<long long>(first) + 1; index <= top; ++index) {
        weight = weight * 256;
        const double byte = byteAt(index);
        if (index == top && byte > 127 && !isUnsigned) {
            value = value + (byte - 256) * weight;
        } else {
            value = value + byte * weight;
        }
    }
    return value;
}

// The integer readers give the same whole numbers as assembling the field with
// AssembleLittleEndian; shifts do it without the scratch array.
std::optional<std::int16_t> ReadS16(const FrameBuffer& buffer, int position)
{
    if (!FieldInside(position, 2)) return std::nullopt;
    return static_cast<std::int16_t>(Unsigned(buffer, position, 2));
}

std::optional<std::int32_t> ReadU16(const FrameBuffer& buffer, int position)
{
    if (!FieldInside(position, 2)) return std::nullopt;
    return static_cast<std::int32_t>(Unsigned(buffer, position, 2));
}

std::optional<std::int32_t> ReadS32(const FrameBuffer& buffer, int position)
{
    if (!FieldInside(position, 4)) return std::nullopt;
    return static_cast<std::int32_t>(Unsigned(buffer, position, 4));
}

// Delivers the whole unsigned range: the fields it reads are unsigned byte counters.
std::optional<std::uint32_t> ReadU32(const FrameBuffer& buffer, int position)
{
    if (!FieldInside(position, 4)) return std::nullopt;
    return Unsigned(buffer, position, 4);
}

float ReadF32(const FrameBuffer& buffer, int position)
{
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k) {
        const long long slot = static_cast<long long>(position) + k;
        const std::uint32_t byte = FrameBuffer::Holds(slot) ? buffer.At(static_cast<int>(slot)) : 0;
        bits = (bits << 8) | byte;
    }
    return std::bit_cast<float>(bits);
}

}  // namespace qav1
