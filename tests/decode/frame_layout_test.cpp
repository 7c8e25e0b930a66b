/*
 * Checks the beacon decoder against its layout table and against reference values. The table tests
 * walk the FrameLayout rows for count and order, for byte and bit bounds, and for which bits two
 * entries read at once. The value tests edit frames with BeaconFrameBuilder, decode them through a
 * fresh FrameBuffer, and compare the stored entries bit for bit with expected doubles. The last
 * tests show that every entry is overwritten whatever the record held before, and that changing
 * one field's bytes changes only that field's entries.
 */
#include "frame_layout.h"

#include "capture_generator.h"
#include "frame_builder.h"

#include <gtest/gtest.h>
#include <ostream>

#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;

// Starts from a copy of before, so a test can see which slots DecodeFrame overwrites. The frame
// goes through a newly constructed FrameBuffer, so no bytes from an earlier call can leak in.
TelemetryRecord Decode(const BeaconFrameBuilder& frame, const TelemetryRecord& before = {})
{
    FrameBuffer buffer;
    frame.LoadInto(buffer);
    TelemetryRecord record = before;
    DecodeFrame(buffer, record);
    return record;
}

// ---- The layout table itself ----

TEST(FrameLayoutTableTest, OneRowPerEntryInDecodeOrder)
{
    const auto layout = FrameLayout();
    // 148 rows with row k holding entry k+1: entries run 1..148 in decode order with no gap or
    // repeat.
    ASSERT_EQ(layout.size(), 148U);
    for (std::size_t k = 0; k < layout.size(); ++k) EXPECT_EQ(layout[k].entry, static_cast<int>(k) + 1);
}

TEST(FrameLayoutTableTest, FieldsLieInsideTheTelemetryBytes)
{
    for (const LayoutRow& row : FrameLayout()) {
        // Telemetry occupies bytes 29..245. A field ends at firstByte + width - 1, so a 4-byte
        // field starting at 242 is the last that still fits (242 + 4 - 1 = 245).
        EXPECT_GE(row.firstByte, 29) << "entry " << row.entry;
        EXPECT_LE(row.firstByte + FieldWidth(row.reader) - 1, 245) << "entry " << row.entry;
        EXPECT_LE(row.stepCount, kMaxCalibrationSteps) << "entry " << row.entry;
        // Only Bit rows carry a bit index. It must name one of the eight bits of the row's byte.
        if (row.reader == FieldReader::Bit) {
            EXPECT_GE(row.bit, 0) << "entry " << row.entry;
            EXPECT_LE(row.bit, 7) << "entry " << row.entry;
        }
    }
}

TEST(FrameLayoutTableTest, FieldsOverlapOnlyWhereTheLayoutSharesThem)
{
    // Owner entries of every bit of the frame; a status bit owns one bit, a field all eight
    // bits of each of its bytes.
    std::map<std::pair<int, int>, std::vector<int>> owners;
    for (const LayoutRow& row : FrameLayout()) {
        for (int byte = row.firstByte; byte < row.firstByte + FieldWidth(row.reader); ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                // A Bit row owns only its own bit, so the eight flags that share byte 195 do not
                // count as overlapping.
                if (row.reader == FieldReader::Bit && bit != row.bit) continue;
                owners[{byte, bit}].push_back(row.entry);
            }
        }
    }
    // Storing each distinct owner list, not each place, collapses the 16 bits of bytes 73..74 (all
    // owned by {20, 123}) into a single element.
    std::set<std::vector<int>> shared;
    for (const auto& [place, entries] : owners) {
        if (entries.size() > 1) shared.insert(entries);
    }
    // Bytes 73..74 feed entries 20 and 123; nothing else is read twice.
    EXPECT_EQ(shared, (std::set<std::vector<int>>{{20, 123}}));
}

// ---- Lm20Celsius ----

TEST(Lm20CelsiusTest, ReferenceVoltages)
{
    // Exact double equality. The result falls as the input rises (0 gives about 154.07, 1 about
    // 73.31). 10.385 is the last input tried that still has a value; 10.386 gives nullopt.
    EXPECT_EQ(Lm20Celsius(0), 154.06768862209174);
    EXPECT_EQ(Lm20Celsius(0.5), 114.19808069147734);
    EXPECT_EQ(Lm20Celsius(1), 73.30674212986946);
    EXPECT_EQ(Lm20Celsius(10.385), -1475.6191652310815);
    EXPECT_EQ(Lm20Celsius(10.386), std::nullopt);
}

// ---- Decoded values ----

TEST(DecodeFrameTest, AllZeroFrame)
{
    // Entries whose conversion of all-zero raw bytes is not 0. The 154.07 values match the
    // temperature at an input of 0 checked above.
    const std::map<int, double> nonZero = {
        {7, -2500}, {8, -2500}, {27, -277.7464788732394}, {44, 25}, {45, 25}, {46, 25},
        {53, -5.319148936170213}, {54, -5.319148936170213}, {57, -5.319148936170213}, {58, -5.319148936170213},
        {61, -5.319148936170213}, {62, -5.319148936170213}, {65, -5.319148936170213}, {66, -5.319148936170213},
        {56, 154.06768862209174}, {60, 154.06768862209174}, {64, 154.06768862209174}, {68, 154.06768862209174},
        {72, 154.06768862209174}, {76, 154.06768862209174}, {106, 154.06768862209174}, {107, 154.06768862209174},
        {108, 154.06768862209174}, {109, 154.06768862209174}, {110, 154.06768862209174},
        {111, 154.06768862209174}, {112, 154.06768862209174}, {125, 154.06768862209174},
        {115, -75}, {121, -75}, {129, -75}, {134, -75},
    };
    TelemetryRecord before;
    // A nonzero clock and 0.25 everywhere before decoding, so any slot DecodeFrame leaves alone
    // shows up as a mismatch.
    before.fcpuRtcSeconds = 11;
    before.values.fill(0.25);  // every entry is overwritten, the unused slots 0..3 are not
    const TelemetryRecord record = Decode(BeaconFrameBuilder(), before);
    for (int entry = 1; entry <= 148; ++entry) {
        const auto expected = nonZero.find(entry);
        EXPECT_EQ(EntryValue(record, entry), expected == nonZero.end() ? 0.0 : expected->second) << "entry " << entry;
    }
    // Slots 0..3 back no entry and must keep the value they had before decoding.
    for (std::size_t unused = 0; unused <= 3; ++unused) EXPECT_EQ(record.values[unused], 0.25) << unused;
}

// One parameter case: an edit to an all-zero frame, and the entries that must all hold value
// afterwards.
struct ValueCase {
    const char* name;
    std::function<void(BeaconFrameBuilder&)> frame;
    std::vector<int> entries;
    double value;  // what each of the entries stores, bit for bit
};

// Lets gtest print a case by its name, since the struct holds a std::function it cannot print.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class DecodedValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DecodedValueTest, MatchesTheReferenceValue)
{
    const ValueCase& c = GetParam();
    BeaconFrameBuilder frame;
    c.frame(frame);
    const TelemetryRecord record = Decode(frame);
    for (const int entry : c.entries) {
        // Comparing the bit patterns tells -0.0 from 0.0 and lets a NaN be checked, which ==
        // cannot do.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(EntryValue(record, entry)), std::bit_cast<std::uint64_t>(c.value))
            << "entry " << entry << " is " << EntryValue(record, entry);
    }
}

// Fills bytes 198..245 with b, so every channel entry sees the same raw byte and one case can
// check a whole group of conversions.
std::function<void(BeaconFrameBuilder&)> Channels(std::uint8_t b)
{
    return [b](BeaconFrameBuilder& f) { f.Fill(198, 245, b); };
}

// Cases that share bytes show the shared field: E8 03 at byte 73 gives 16000 for entry 20 and
// 4.333 for entry 123. Byte 196 shows its unread top bit: 0x80 leaves entries 85..91 at 0, while
// 0x7F sets all seven.
INSTANTIATE_TEST_SUITE_P(
    Fields, DecodedValueTest,
    ::testing::Values(
        ValueCase{"ClockAllOnes", [](auto& f) { f.U32(29, 0xFFFFFFFF); }, {1}, -1},
        ValueCase{"ClocksAndResets", [](auto& f) { f.S32(29, 1262347200).S32(33, 412800).S32(37, 7); }, {1}, 1262347200},
        ValueCase{"SignedRawField", [](auto& f) { f.U16(95, 0xFFFF); }, {31}, -1},
        ValueCase{"UnsignedRawField", [](auto& f) { f.U16(41, 0xFFFF); }, {4}, 65535},
        ValueCase{"SignedMagnetometer", [](auto& f) { f.U16(163, 0xFFFF); }, {61}, -6.319148936170213},
        ValueCase{"UnsignedMagnetometer", [](auto& f) { f.U16(147, 0xFFFF); }, {53}, 65529.68085106383},
        ValueCase{"MagnetometerRawNotScaled", [](auto& f) { f.U16(149, 1000); }, {54}, 994.6808510638298},
        ValueCase{"LargestSigned32Count", [](auto& f) { f.U32(107, 0x7FFFFFFF); }, {36}, 2147483647},
        ValueCase{"LastTemperatureWithValue", [](auto& f) { f.Bytes(153, {0x91, 0x28}); }, {56}, -1475.6191652310815},
        ValueCase{"PniMag", [](auto& f) { f.Bytes(117, {0x34, 0x0C}); }, {38}, 4},
        ValueCase{"PniMagMinusOne", [](auto& f) { f.S16(117, -1); }, {38}, -0.0012804097311139564},
        ValueCase{"FcpuTemperature", [](auto& f) { f.Bytes(87, {0xD0, 0x07}); }, {27}, 66.11355633802818},
        ValueCase{"RssiFloat", [](auto& f) { f.F32(101, -112.25F); }, {34}, -112.25},
        ValueCase{"SharedFieldEntry20", [](auto& f) { f.Bytes(73, {0xE8, 0x03}); }, {20}, 16000},
        ValueCase{"SharedFieldEntry123", [](auto& f) { f.Bytes(73, {0xE8, 0x03}); }, {123}, 4.333},
        ValueCase{"CommandQueueLast", [](auto& f) { f.Bytes(115, {0xFF, 0xFF}); }, {148}, 65535},
        ValueCase{"FlagsOfByte195Set", [](auto& f) { f.Byte(195, 0x81); }, {77, 84}, 1},
        ValueCase{"FlagsOfByte195Clear", [](auto& f) { f.Byte(195, 0x81); }, {78, 79, 80, 81, 82, 83}, 0},
        ValueCase{"Byte196Bit7BelongsToNone", [](auto& f) { f.Byte(196, 0x80); }, {85, 86, 87, 88, 89, 90, 91}, 0},
        ValueCase{"FlagsOfByte196", [](auto& f) { f.Byte(196, 0x7F); }, {85, 86, 87, 88, 89, 90, 91}, 1},
        ValueCase{"FlagsOfByte197", [](auto& f) { f.Byte(197, 0xFF); }, {92, 93, 94, 95, 96, 97, 98, 99}, 1},
        ValueCase{"TemperatureChannels100", Channels(100), {106, 107, 108, 109, 110, 111, 112, 125}, 22.771027100034644},
        ValueCase{"TemperatureChannels116", Channels(116), {106, 107, 108, 109, 110, 111, 112, 125}, 0.684961706688},
        ValueCase{"TemperatureChannels117", Channels(117), {106, 107, 108, 109, 110, 111, 112, 125}, -0.7063515204358737},
        ValueCase{"TemperatureChannels255", Channels(255), {106, 107, 108, 109, 110, 111, 112, 125}, -207.18935153590587},
        ValueCase{"BoardTemperatures100", Channels(100), {121, 129, 134}, 85},
        ValueCase{"BoardTemperatures255", Channels(255), {121, 129, 134, 115}, 333},
        ValueCase{"PtbBoardTemperature50", Channels(50), {115}, 5},
        ValueCase{"PanelVoltages255", Channels(255), {102, 103, 104, 105}, 22.129920000000002},
        ValueCase{"DoubledVoltages255", Channels(255), {113, 116, 122, 136, 138}, 8.16},
        ValueCase{"PayloadVoltage255", Channels(255), {137}, 16.32},
        ValueCase{"PtbVbatt255", Channels(255), {117}, 17.544},
        ValueCase{"AdbFiveVolt255", Channels(255), {127, 128}, 6.181818181818182},
        ValueCase{"PrvMonitor255", Channels(255), {142}, 14.9736},
        ValueCase{"ThreeVoltMonitor255", Channels(255), {143}, 6.731999999999999},
        ValueCase{"FiveVoltMonitor255", Channels(255), {144}, 10.2},
        ValueCase{"SixteenfoldCounts255", Channels(255), {119, 120, 132, 133}, 4080},
        ValueCase{"DoubledCounts255", Channels(255), {139, 140, 141}, 510},
        ValueCase{"RawChannels255", Channels(255), {100, 101, 145, 146}, 255},
        ValueCase{"FcpuTempSensor255", Channels(255), {147}, 0.255},
        // Mended: the unsigned 32-bit counters deliver their whole range.
        ValueCase{"CounterTopBit", [](auto& f) { f.U32(107, 0x80000000U); }, {36}, 2147483648.0},
        ValueCase{"CounterAllOnes", [](auto& f) { f.U32(111, 0xFFFFFFFFU); }, {37}, 4294967295.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes 92 28 are one step past 91 28, which gave the last temperature with a value (-1475.6). The
// stale 21.5 must become NaN, and entries 60 and 36 show that decoding goes on after it.
TEST(DecodeFrameTest, TemperatureWithoutValueStoresNaN)
{
    TelemetryRecord before;
    before.values[56] = 21.5;  // left by an earlier capture: must not show through
    const TelemetryRecord record = Decode(BeaconFrameBuilder().Bytes(153, {0x92, 0x28}).U32(107, 0x80000001U), before);
    EXPECT_TRUE(std::isnan(record.values[56]));
    EXPECT_EQ(record.values[60], 154.06768862209174);  // the next entries still decode
    EXPECT_EQ(record.values[36], 2147483649.0);
}

// A record decoded in place, whether a fresh slot, a slot an earlier capture filled or the
// one record the command line carries from frame to frame, depends on the frame alone:
// every entry is written, a temperature without value included.
TEST(DecodeFrameTest, RecordDependsOnTheFrameAloneWhateverItHeldBefore)
{
    // Every field and slot holds a value no frame is expected to produce, so any entry left
    // unwritten would differ from the fresh decode.
    TelemetryRecord stale;
    stale.fcpuRtcSeconds = -12345;
    stale.ptbRtcSeconds = -23456;
    stale.resetCount = -34567;
    for (double& value : stale.values) value = -987.625;
    // A fixed seed makes the 300 random beacons the same on every run.
    std::mt19937 random(20261213);
    int temperaturesWithoutValue = 0;
    for (int frame = 0; frame < 300; ++frame) {
        const BeaconFrameBuilder beacon = testsupport::RandomBeacon(random);
        const TelemetryRecord fresh = Decode(beacon);
        const TelemetryRecord overwritten = Decode(beacon, stale);
        for (int entry = kFirstEntry; entry <= kLastEntry; ++entry) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(EntryValue(overwritten, entry)),
                      std::bit_cast<std::uint64_t>(EntryValue(fresh, entry)))
                << "frame " << frame << ", entry " << entry;
        }
        // Counting NaN at entry 56 proves that the random frames reach the no-value path;
        // otherwise the bit comparison above would never cover it.
        temperaturesWithoutValue += std::isnan(fresh.values[56]) ? 1 : 0;
    }
    EXPECT_GT(temperaturesWithoutValue, 0) << "random frames should include temperatures without value";
}

// The exact set of entries whose value must differ from the all-zero frame after change is
// applied.
struct IsolationCase {
    const char* name;
    std::function<void(BeaconFrameBuilder&)> change;
    std::set<int> changed;
};

void PrintTo(const IsolationCase& c, std::ostream* os) { *os << c.name; }

class FieldIsolationTest : public ::testing::TestWithParam<IsolationCase> {};

TEST_P(FieldIsolationTest, ChangesOnlyItsEntries)
{
    BeaconFrameBuilder changedFrame;
    GetParam().change(changedFrame);
    const TelemetryRecord plain = Decode(BeaconFrameBuilder());
    const TelemetryRecord changed = Decode(changedFrame);
    std::set<int> differ;
    for (int entry = 1; entry <= 148; ++entry) {
        // The bit comparison treats two NaNs with the same pattern as equal, so a NaN in both
        // decodes does not count as a change.
        if (std::bit_cast<std::uint64_t>(EntryValue(plain, entry)) != std::bit_cast<std::uint64_t>(EntryValue(changed, entry))) {
            differ.insert(entry);
        }
    }
    EXPECT_EQ(differ, GetParam().changed);
}

// An empty set means the bytes feed no entry. HighByteOfSignedField shows that byte 164 belongs
// only to entry 61's two-byte field.
INSTANTIATE_TEST_SUITE_P(
    Bytes, FieldIsolationTest,
    ::testing::Values(
        IsolationCase{"Bytes53To54FeedEntry11", [](auto& f) { f.U16(53, 0x1234); }, {11}},
        IsolationCase{"Bytes55To56FeedEntry10", [](auto& f) { f.U16(55, 0x1234); }, {10}},
        IsolationCase{"Bytes73To74FeedTwoEntries", [](auto& f) { f.U16(73, 0x1234); }, {20, 123}},
        IsolationCase{"Bytes115To116FeedEntry148", [](auto& f) { f.U16(115, 0x1234); }, {148}},
        IsolationCase{"Byte207FeedsEntry109", [](auto& f) { f.Byte(207, 0x42); }, {109}},
        IsolationCase{"Byte208FeedsEntry110", [](auto& f) { f.Byte(208, 0x42); }, {110}},
        IsolationCase{"HighByteOfSignedField", [](auto& f) { f.Byte(164, 0x80); }, {61}},
        IsolationCase{"Byte221Unread", [](auto& f) { f.Byte(221, 0xFF); }, {}},
        IsolationCase{"Byte196Bit7Unread", [](auto& f) { f.Byte(196, 0x80); }, {}},
        IsolationCase{"Bytes16To28Unread", [](auto& f) { f.Fill(16, 28, 0xFF); }, {}},
        IsolationCase{"Bytes246OnUnread", [](auto& f) { f.Fill(246, 252, 0xFF); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
