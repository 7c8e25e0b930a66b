#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace qav1 {

// Which part of a beacon frame each byte is, for showing a raw frame: the entries come
// from the frame layout table, the parts that belong to no entry from a small table here.

// The bytes of an entry's field: first..last, and for a status flag its bit (else -1).
struct FieldBytes {
    int first = 0;
    int last = 0;
    int bit = -1;
};

// Where entry k (1..148) lies in the frame.
FieldBytes EntryFieldBytes(int entry);

// The entries whose fields take byte b of the frame, in ascending entry order (two for a
// shared field, up to eight for a status byte; none for a byte no entry reads).
std::vector<int> EntriesAtByte(int byte);

// A stretch of the frame that no entry reads, by name.
struct FrameRegion {
    int first = 0;
    int last = 0;
    std::string_view name;
};

// The stretches of a 253-byte beacon frame outside the entries' fields, in frame order.
std::span<const FrameRegion> FrameRegions();

// The region that holds byte b, or nullptr for a byte of an entry's field.
const FrameRegion* RegionAtByte(int byte);

}  // namespace qav1
