/*
 * Tests for RecordTable and EntryValue: the table hands out slots numbered from 1, keeps them
 * across Reset for the next run, and EntryValue turns entry numbers 1..148 into a record's fields,
 * NaN otherwise.
 */
#include "record_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qav1 {
namespace {

TEST(RecordTableTest, NextSlotCountsAndGivesZeroFilledSlots)
{
    RecordTable table;
    EXPECT_EQ(table.Count(), 0U);
    EXPECT_EQ(table.Find(1), nullptr);
    TelemetryRecord* first = table.NextSlot();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(table.Count(), 1U);
    EXPECT_EQ(first, &table.Slot(1));
    EXPECT_EQ(first->fcpuRtcSeconds, 0);
    EXPECT_EQ(first->values[148], 0.0);
}

TEST(RecordTableTest, ResetKeepsSlotsForTheNextRun)
{
    RecordTable table;
    table.NextSlot()->values[38] = 4;
    table.NextSlot()->resetCount = 9;
    const TelemetryRecord* before = &table.Slot(1);
    // Reset zeroes only the count; Find still reaches slot 2 because it looks up to SlotsCreated,
    // not Count.
    table.Reset();
    EXPECT_EQ(table.Count(), 0U);
    EXPECT_EQ(table.SlotsCreated(), 2U);
    ASSERT_NE(table.Find(2), nullptr);
    EXPECT_EQ(table.Find(2)->resetCount, 9);
    EXPECT_EQ(table.NextSlot(), before);  // the same slot, with the earlier run's record
    EXPECT_EQ(table.Slot(1).values[38], 4.0);
}

TEST(RecordTableTest, GrowsPastAThousandWithStableSlots)
{
    RecordTable table;
    TelemetryRecord* first = table.NextSlot();
    // 1500 slots force growth past a thousand; slot 1 keeping its address shows existing slots are
    // never moved.
    for (int k = 2; k <= 1500; ++k) table.NextSlot()->resetCount = k;
    EXPECT_EQ(table.Count(), 1500U);
    EXPECT_EQ(&table.Slot(1), first);
    EXPECT_EQ(table.Slot(1001).resetCount, 1001);
}

TEST(EntryValueTest, ReadsIntegerFieldsAndValues)
{
    TelemetryRecord record;
    record.fcpuRtcSeconds = -1;
    record.ptbRtcSeconds = 2147483647;
    record.resetCount = 3;
    record.values[4] = 4.5;
    record.values[148] = 65535;
    // Entries 1, 2 and 3 are the integer fields, widened to double; from 4 up, values by index.
    EXPECT_EQ(EntryValue(record, 1), -1.0);
    EXPECT_EQ(EntryValue(record, 2), 2147483647.0);
    EXPECT_EQ(EntryValue(record, 3), 3.0);
    EXPECT_EQ(EntryValue(record, 4), 4.5);
    EXPECT_EQ(EntryValue(record, 148), 65535.0);
    // Numbers outside 1..148 give NaN rather than reading past the record.
    EXPECT_TRUE(std::isnan(EntryValue(record, 0)));
    EXPECT_TRUE(std::isnan(EntryValue(record, 149)));
}

}  // namespace
}  // namespace qav1
