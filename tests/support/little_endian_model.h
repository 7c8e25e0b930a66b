#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace qav1 {

// The plain model the field readers are checked against: assembles a little-endian
// integer from bytes[first..last] of an array whose first index is lowestIndex (the least
// significant byte at first), one byte at a time in doubles. A last of 0 or less means
// the array's last index. Only the byte at last counts as signed, and only when
// isUnsigned is false and more than one byte is assembled. Bounds with last < first or
// first < 0 give the bounds message, an information box without a caption, to notify and give -1; any other failure (an
// index outside the array) gives 0 without a message.
double AssembleLittleEndian(std::span<const std::uint8_t> bytes, int lowestIndex, int first,
                            int last, bool isUnsigned,
                            const std::function<void(const std::string&)>& notify);

}  // namespace qav1
