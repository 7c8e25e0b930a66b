/*
 * Tests BeaconFilter on a frame that BeaconFrameBuilder loads into a FrameBuffer. Accepts takes
 * the byte count and closed flag that the reader reported and decides whether the frame is a
 * beacon. AddressText renders the address starting at a slot as a callsign with an optional SSID.
 * Each acceptance case starts from the builder's default beacon and changes one thing through a
 * lambda before loading. Together the cases pin down the byte rules: type byte, exact length, SSID
 * bits, character shift and space trimming.
 */
#include "beacon_filter.h"

#include "frame_builder.h"

#include <gtest/gtest.h>
#include <ostream>

#include <functional>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;
using testsupport::SsidByte;

// The defaults describe the builder's frame: 253 counted bytes, closed by a FEND. Most cases
// therefore vary only the frame bytes.
struct AcceptanceCase {
    const char* name;
    std::function<void(BeaconFrameBuilder&)> change;
    // A count of 253 + 65536 must be rejected, so a count that matches only in its low 16 bits
    // does not pass.
    std::int64_t byteCount = 253;
    bool closed = true;
    bool accepted;
};

// std::function cannot be printed, so gtest is given the name instead.
void PrintTo(const AcceptanceCase& c, std::ostream* os) { *os << c.name; }

class AcceptanceTest : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(AcceptanceTest, AcceptsOnlyClosedBeaconFramesOfTheirLength)
{
    const AcceptanceCase& c = GetParam();
    BeaconFrameBuilder frame;
    // A null change keeps the default beacon.
    if (c.change) c.change(frame);
    FrameBuffer buffer;
    frame.LoadInto(buffer);
    EXPECT_EQ(BeaconFilter(buffer).Accepts(c.byteCount, c.closed), c.accepted);
}

// SSID bits are bits 1 to 4 of the byte. 0xE3 gives 1 and 0xE1 gives 0, so their high bits do not
// matter. 0x66 gives 3 and is refused for the second address. Characters are stored shifted left
// by one bit, so setting bit 0 of 'Q' still reads as 'Q'. Leading spaces are trimmed, while a
// space inside the callsign is kept and makes it fail. Bytes after the addresses, here filled with
// 0xC0, are not looked at.
INSTANTIATE_TEST_SUITE_P(
    Frames, AcceptanceTest,
    ::testing::Values(
        AcceptanceCase{.name = "Beacon", .change = nullptr, .accepted = true},
        AcceptanceCase{.name = "TypeByte9", .change = [](auto& f) { f.Type(9); }, .accepted = false},
        AcceptanceCase{.name = "TypeByte1", .change = [](auto& f) { f.Type(1); }, .accepted = true},
        AcceptanceCase{.name = "TypeByte89", .change = [](auto& f) { f.Type(0x89); }, .accepted = true},
        AcceptanceCase{.name = "Count252", .change = nullptr, .byteCount = 252, .accepted = false},
        AcceptanceCase{.name = "Count254", .change = nullptr, .byteCount = 254, .accepted = false},
        AcceptanceCase{.name = "CountFar", .change = nullptr, .byteCount = 253 + 65536, .accepted = false},
        AcceptanceCase{.name = "NotClosed", .change = nullptr, .closed = false, .accepted = false},
        AcceptanceCase{.name = "SsidBitsOutsideOneToFourIgnored",
                       .change = [](auto& f) { f.FirstAddress("QAV", 0xE3).SecondAddress("CQ", 0xE1); },
                       .accepted = true},
        AcceptanceCase{.name = "FirstSsid0", .change = [](auto& f) { f.FirstAddress("QAV", SsidByte(0)); }, .accepted = false},
        AcceptanceCase{.name = "FirstSsid2", .change = [](auto& f) { f.FirstAddress("QAV", SsidByte(2)); }, .accepted = false},
        AcceptanceCase{.name = "SecondSsid3", .change = [](auto& f) { f.SecondAddress("CQ", 0x66); }, .accepted = false},
        AcceptanceCase{.name = "LowerCase", .change = [](auto& f) { f.FirstAddress("qav", SsidByte(1)); }, .accepted = false},
        AcceptanceCase{.name = "LeadingSpacesTrimmed", .change = [](auto& f) { f.FirstAddress("   QAV", SsidByte(1)); },
                       .accepted = true},
        AcceptanceCase{.name = "InnerSpaceKept", .change = [](auto& f) { f.FirstAddress("QA V", SsidByte(1)); },
                       .accepted = false},
        AcceptanceCase{.name = "CharacterBit0Dropped", .change = [](auto& f) { f.Byte(2, ('Q' << 1) | 1); },
                       .accepted = true},
        AcceptanceCase{.name = "SwappedAddresses",
                       .change = [](auto& f) { f.FirstAddress("CQ", SsidByte(0)).SecondAddress("QAV", SsidByte(1)); },
                       .accepted = false},
        AcceptanceCase{.name = "RestOfFrameIgnored", .change = [](auto& f) { f.Fill(16, 252, 0xC0); }, .accepted = true}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    std::string_view callsign;
    std::uint8_t ssidByte;
    const char* text;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class AddressTextTest : public ::testing::TestWithParam<AddressCase> {};

// The address is placed second, which the builder puts at slot 9, where AddressText starts
// reading.
TEST_P(AddressTextTest, DecodesCharactersAndSsid)
{
    const AddressCase& c = GetParam();
    FrameBuffer buffer;
    BeaconFrameBuilder().SecondAddress(c.callsign, c.ssidByte).LoadInto(buffer);
    EXPECT_EQ(BeaconFilter(buffer).AddressText(9), c.text);
}

// 0x62 shifted right by one is 0x31, whose low four bits give SSID 1. 0x7E gives 15. SSID 0 is
// left out of the text. A callsign of six spaces trims to an empty string.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTextTest,
    ::testing::Values(AddressCase{.name = "Ssid1", .callsign = "QAV", .ssidByte = 0x62, .text = "QAV-1"},
                      AddressCase{.name = "Ssid0", .callsign = "QAV", .ssidByte = 0x60, .text = "QAV"},
                      AddressCase{.name = "ExtraBits", .callsign = "QAV", .ssidByte = 0xE3, .text = "QAV-1"},
                      AddressCase{.name = "Ssid3", .callsign = "CQ", .ssidByte = 0x66, .text = "CQ-3"},
                      AddressCase{.name = "Ssid15", .callsign = "N0CALL", .ssidByte = 0x7E, .text = "N0CALL-15"},
                      AddressCase{.name = "AllSpaces", .callsign = "", .ssidByte = 0x60, .text = ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
