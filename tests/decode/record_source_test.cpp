#include "record_source.h"

#include "frame_builder.h"
#include "frame_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;

// Frames whose every field holds something: bytes from a fixed pseudo-random sequence, so
// that each entry reads a value of its own (some temperatures have none).
std::vector<BeaconFrameBuilder> VariedFrames(int count)
{
    std::uint32_t state = 12345;
    std::vector<BeaconFrameBuilder> frames;
    for (int n = 0; n < count; ++n) {
        BeaconFrameBuilder frame;
        for (int slot = 29; slot <= 252; ++slot) {
            state = state * 1103515245u + 12345u;
            frame.Byte(slot, static_cast<std::uint8_t>(state >> 16));
        }
        frames.push_back(frame);
    }
    return frames;
}

// The same double, NaN included: "no value" must stay "no value".
bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The reception times of records first..last as doubles, every one the same as want's
// (NaN: none).
void ExpectReceptionTimes(const RecordSource& records, std::uint32_t first, std::uint32_t last,
                          const std::vector<double>& want)
{
    std::vector<double> heard;
    records.AppendReceptionTimes(first, last, heard);
    ASSERT_EQ(heard.size(), want.size());
    for (std::size_t n = 0; n < want.size(); ++n) EXPECT_TRUE(Same(heard[n], want[n])) << "record " << first + n;
}

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

const std::optional<std::uint64_t> kHeard[] = {1292769192000u, std::nullopt, 1292769195250u, 0u};

TEST(FrameRecordsTest, EveryRecordAndEveryEntryIsWhatTheDecoderMakesOfTheFrame)
{
    const std::vector<BeaconFrameBuilder> frames = VariedFrames(4);
    FrameRecords records;
    FrameBuffer buffer;
    std::vector<TelemetryRecord> decoded(frames.size());
    for (std::size_t n = 0; n < frames.size(); ++n) {
        frames[n].LoadInto(buffer);
        DecodeFrame(buffer, decoded[n]);
        ASSERT_TRUE(records.Add(buffer, kHeard[n]));
    }
    ASSERT_EQ(records.Count(), 4u);
    ASSERT_EQ(records.Readable(), 4u);

    int withoutValue = 0;  // entries without a value: the fixture reaches that case
    TelemetryRecord scratch;
    for (std::uint32_t k = 1; k <= 4; ++k) {
        const TelemetryRecord& record = records.Record(k, scratch);
        const TelemetryRecord& want = decoded[k - 1];
        for (const int entry : Entries()) {
            EXPECT_TRUE(Same(EntryValue(record, entry), EntryValue(want, entry))) << "record " << k << " entry " << entry;
            withoutValue += std::isnan(EntryValue(want, entry)) ? 1 : 0;
        }
        EXPECT_EQ(ReceptionTime(record), kHeard[k - 1]) << "record " << k;
    }
    // Entry 1 is slots 29..32, little-endian: derived from the frame's own bytes.
    const BeaconFrameBuilder& first = frames[0];
    const auto fcpu = static_cast<std::int32_t>(std::uint32_t{first.At(29)} | std::uint32_t{first.At(30)} << 8 |
                                                std::uint32_t{first.At(31)} << 16 | std::uint32_t{first.At(32)} << 24);
    EXPECT_EQ(records.Record(1, scratch).fcpuRtcSeconds, fcpu);

    // One entry along records 2..4, decoded alone, is the same entry of the whole records.
    for (const int entry : Entries()) {
        std::vector<double> values{-1.0};  // appended to, never replaced
        records.AppendEntryValues(entry, 2, 4, values);
        ASSERT_EQ(values.size(), 4u);
        EXPECT_EQ(values[0], -1.0);
        for (std::uint32_t k = 2; k <= 4; ++k)
            EXPECT_TRUE(Same(values[k - 1], EntryValue(decoded[k - 1], entry))) << "record " << k << " entry " << entry;
    }
    // Heard at the very start of 1970 is still heard.
    ExpectReceptionTimes(records, 1, 4, {1292769192000.0, kNone, 1292769195250.0, 0.0});
    // The bytes of each record can be shown too; there are none beyond the last.
    const auto third = records.FrameOf(3);
    ASSERT_EQ(third.size(), 253u);
    EXPECT_TRUE(std::equal(frames[2].Content().begin(), frames[2].Content().end(), third.begin()));
    EXPECT_EQ(third[252], 0xC0);
    EXPECT_TRUE(records.FrameOf(5).empty());
    EXPECT_GT(withoutValue, 0);
}

TEST(FrameRecordsTest, ClearedRecordsAreGoneAndTheNextFrameIsRecordOne)
{
    const std::vector<BeaconFrameBuilder> frames = VariedFrames(3);
    FrameRecords records;
    FrameBuffer buffer;
    for (int n = 0; n < 2; ++n) {
        frames[static_cast<std::size_t>(n)].LoadInto(buffer);
        records.Add(buffer, std::nullopt);
    }
    records.Clear();
    TelemetryRecord scratch;
    EXPECT_EQ(records.Count(), 0u);
    EXPECT_EQ(records.Find(1, scratch), nullptr);

    frames[2].LoadInto(buffer);
    ASSERT_TRUE(records.Add(buffer, 5u));
    TelemetryRecord want;
    DecodeFrame(buffer, want);
    ASSERT_EQ(records.Count(), 1u);
    const TelemetryRecord* record = records.Find(1, scratch);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->resetCount, want.resetCount);
    EXPECT_TRUE(Same(record->values[38], want.values[38]));
    EXPECT_EQ(ReceptionTime(*record), 5u);
    EXPECT_EQ(records.Find(2, scratch), nullptr);
    EXPECT_TRUE(records.FrameOf(2).empty());  // kept from before the clearing, no longer a record's
}

TEST(TableRecordsTest, ReadsInPlaceAndSlotsAboveTheCountStayReadable)
{
    RecordTable table;
    for (int n = 1; n <= 3; ++n) {
        TelemetryRecord* slot = table.NextSlot();
        slot->resetCount = n;
        slot->values[38] = n * 1.5;
        SetReceptionTime(*slot, n == 2 ? std::nullopt : std::optional<std::uint64_t>(n * 1000u));
    }
    table.Reset();
    table.NextSlot()->resetCount = 9;  // a new run has accepted one frame
    const TableRecords records(table);
    TelemetryRecord scratch;
    EXPECT_EQ(records.Count(), 1u);
    EXPECT_EQ(records.Readable(), 3u);
    EXPECT_EQ(&records.Record(1, scratch), &table.Slot(1));  // no copy
    ASSERT_NE(records.Find(3, scratch), nullptr);
    EXPECT_EQ(records.Find(3, scratch)->resetCount, 3);  // what the earlier run left there
    EXPECT_EQ(records.Find(4, scratch), nullptr);
    EXPECT_EQ(records.Find(0, scratch), nullptr);

    std::vector<double> values;
    records.AppendEntryValues(38, 2, 3, values);
    EXPECT_EQ(values, (std::vector<double>{3.0, 4.5}));
    ExpectReceptionTimes(records, 1, 3, {1000.0, kNone, 3000.0});
}

}  // namespace
}  // namespace qav1
