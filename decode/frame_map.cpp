#include "frame_map.h"

#include "frame_layout.h"

#include <algorithm>
#include <array>

namespace qav1 {
namespace {

// The bytes around and between the telemetry fields. Byte 1 is the KISS type byte, the
// two AX.25 address fields follow with their SSID bytes, and the frame's last slot holds
// the FEND that closed it.
constexpr std::array kRegions{
    FrameRegion{1, 1, "KISS type byte"},
    FrameRegion{2, 8, "first address field"},
    FrameRegion{9, 15, "second address field"},
    FrameRegion{16, 28, "control bytes, read by no entry"},
    FrameRegion{221, 221, "read by no entry"},
    FrameRegion{246, 252, "read by no entry"},
    FrameRegion{253, 253, "closing FEND"},
};

}  // namespace

FieldBytes EntryFieldBytes(int entry)
{
    const auto layout = FrameLayout();
    const auto row = std::ranges::find(layout, entry, &LayoutRow::entry);
    if (row == layout.end()) return {};
    const bool flag = row->reader == FieldReader::Bit;
    return {row->firstByte, row->firstByte + FieldWidth(row->reader) - 1, flag ? row->bit : -1};
}

std::vector<int> EntriesAtByte(int byte)
{
    std::vector<int> entries;
    for (const LayoutRow& row : FrameLayout())
        if (byte >= row.firstByte && byte < row.firstByte + FieldWidth(row.reader)) entries.push_back(row.entry);
    std::ranges::sort(entries);
    return entries;
}

std::span<const FrameRegion> FrameRegions() { return kRegions; }

const FrameRegion* RegionAtByte(int byte)
{
    const auto region = std::ranges::find_if(kRegions, [byte](const FrameRegion& r) {
        return byte >= r.first && byte <= r.last;
    });
    return region == kRegions.end() ? nullptr : &*region;
}

}  // namespace qav1
