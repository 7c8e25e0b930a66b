/*
 * Tests frame_map's lookups from an entry to its field bytes, and from a frame byte to the entries
 * that read it or the named region it belongs to. EntryFieldBytes gives the first byte, the last
 * byte and a bit, which is -1 for whole-byte fields and 0..7 for flags. RegionAtByte names bytes
 * that no entry reads. The last test requires each byte 1..253 to be exactly one of the two, and
 * bytes 0 and 254 to be neither.
 */
#include "frame_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qav1 {
namespace {

// The expected first byte, last byte and bit for one entry.
struct FieldCase {
    int entry;
    FieldBytes bytes;
};

class EntryFieldBytesTest : public testing::TestWithParam<FieldCase> {};

TEST_P(EntryFieldBytesTest, NamesTheBytesOfTheEntrysField)
{
    const FieldCase& c = GetParam();
    const FieldBytes bytes = EntryFieldBytes(c.entry);
    EXPECT_EQ(bytes.first, c.bytes.first);
    EXPECT_EQ(bytes.last, c.bytes.last);
    EXPECT_EQ(bytes.bit, c.bytes.bit);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, EntryFieldBytesTest,
    testing::Values(FieldCase{1, {29, 32, -1}},     // a signed 32-bit clock
                    FieldCase{10, {55, 56, -1}},    // 10 and 11 in the reverse of frame order
                    FieldCase{11, {53, 54, -1}},
                    FieldCase{20, {73, 74, -1}},    // shared with entry 123
                    FieldCase{34, {101, 104, -1}},  // a float
                    FieldCase{77, {195, 195, 0}},   // the first flag
                    FieldCase{91, {196, 196, 6}},   // the last flag of byte 196
                    FieldCase{92, {197, 197, 0}},
                    FieldCase{123, {73, 74, -1}},
                    FieldCase{124, {222, 222, -1}},  // after the unread byte 221
                    FieldCase{148, {115, 116, -1}}),
    [](const auto& info) { return "Entry" + std::to_string(info.param.entry); });

// A byte of the frame with the entries expected to read it, in ascending order, and the region
// name expected when no entry reads it.
struct ByteCase {
    const char* name;
    int byte;
    std::vector<int> entries;
    const char* region;  // nullptr: a byte of an entry's field
};

class FrameByteTest : public testing::TestWithParam<ByteCase> {};

TEST_P(FrameByteTest, NamesWhatTheByteIs)
{
    const ByteCase& c = GetParam();
    // Compared as vectors, so the order of the returned entries matters as well as their set.
    EXPECT_EQ(EntriesAtByte(c.byte), c.entries);
    const FrameRegion* region = RegionAtByte(c.byte);
    if (c.region == nullptr) {
        EXPECT_EQ(region, nullptr);
    } else {
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->name, c.region);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frame, FrameByteTest,
    testing::Values(ByteCase{"TypeByte", 1, {}, "KISS type byte"},
                    ByteCase{"FirstAddressFirstByte", 2, {}, "first address field"},
                    ByteCase{"FirstAddressSsid", 8, {}, "first address field"},
                    ByteCase{"SecondAddressFirstByte", 9, {}, "second address field"},
                    ByteCase{"SecondAddressSsid", 15, {}, "second address field"},
                    ByteCase{"ControlFirst", 16, {}, "control bytes, read by no entry"},
                    ByteCase{"ControlLast", 28, {}, "control bytes, read by no entry"},
                    ByteCase{"FirstByteOfEntry1", 29, {1}, nullptr},
                    ByteCase{"LastByteOfEntry3", 40, {3}, nullptr},
                    ByteCase{"SharedLow", 73, {20, 123}, nullptr},
                    ByteCase{"SharedHigh", 74, {20, 123}, nullptr},
                    ByteCase{"Entry148", 116, {148}, nullptr},
                    ByteCase{"FlagByte195", 195, {77, 78, 79, 80, 81, 82, 83, 84}, nullptr},
                    ByteCase{"FlagByte196", 196, {85, 86, 87, 88, 89, 90, 91}, nullptr},
                    ByteCase{"FlagByte197", 197, {92, 93, 94, 95, 96, 97, 98, 99}, nullptr},
                    ByteCase{"Unread221", 221, {}, "read by no entry"},
                    ByteCase{"LastChannel", 245, {147}, nullptr},
                    ByteCase{"UnreadTail", 246, {}, "read by no entry"},
                    ByteCase{"ClosingFend", 253, {}, "closing FEND"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes 1..253 span the whole stored frame, from the type byte to the closing FEND.
TEST(FrameMapTest, EveryByteOfTheFrameIsEitherARegionOrAField)
{
    for (int byte = 1; byte <= 253; ++byte) {
        const bool inRegion = RegionAtByte(byte) != nullptr;
        const bool inField = !EntriesAtByte(byte).empty();
        // Unequal bools act as exclusive or: a byte must belong to a region or to a field, never
        // both and never neither.
        EXPECT_NE(inRegion, inField) << "byte " << byte;
    }
    EXPECT_EQ(RegionAtByte(0), nullptr);
    EXPECT_EQ(RegionAtByte(254), nullptr);
}

}  // namespace
}  // namespace qav1
