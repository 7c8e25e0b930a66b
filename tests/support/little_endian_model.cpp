/*
 * Reference model for little-endian fields, built up byte by byte in doubles.
 */
#include "little_endian_model.h"

#include <cstddef>

namespace qav1 {
namespace {

constexpr const char* kBoundsMessage = "Start record can not be greater then End record...!";

}  // namespace

double AssembleLittleEndian(std::span<const std::uint8_t> bytes, int lowestIndex, int first,
                            int last, bool isUnsigned,
                            const std::function<void(const std::string&)>& notify)
{
    // Computed in long long so that lowestIndex plus the size cannot overflow int.
    const long long highestIndex = static_cast<long long>(lowestIndex) + static_cast<long long>(bytes.size()) - 1;
    long long top = last;
    if (top <= 0) top = highestIndex;
    if (top < first || first < 0) {
        if (notify) notify(kBoundsMessage);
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
        // The loop starts after first, so a single byte is never signed. Signed FF FF gives 255 +
        // (255 - 256) * 256 = -1.
        if (index == top && byte > 127 && !isUnsigned) {
            value = value + (byte - 256) * weight;
        } else {
            value = value + byte * weight;
        }
    }
    return value;
}

}  // namespace qav1
