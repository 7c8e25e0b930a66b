/*
 * Checks ComputeCaptureStatistics over a table's records: for each entry it counts the values that
 * are not NaN and gives their minimum, maximum and mean, or NaN for all three when no value is
 * counted. ThreeRecords builds the table, TableRecords hands its records to the computation, and
 * each parameterised case names an entry with the count, extremes and mean worked out from the
 * rows by hand. A separate test empties the table and expects no values for any entry.
 */
#include "entry_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qav1 {
namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Three records, and a fourth slot left by an earlier, longer capture.
RecordTable ThreeRecords()
{
    RecordTable table;
    const struct {
        std::int32_t fcpu;
        std::int32_t reset;
        double entry4, entry56, entry34, entry147;
    } rows[] = {
        {-5, 2, 1, kNoValue, kNoValue, 0.25},
        {0, 2, 2, 10, kNoValue, -0.5},
        {5, 3, 6, 20, kNoValue, 0.75},
        {1000, 99, 1000, 1000, 1000, 1000},
    };
    for (const auto& row : rows) {
        TelemetryRecord& record = *table.NextSlot();
        record.fcpuRtcSeconds = row.fcpu;
        record.resetCount = row.reset;
        record.values[4] = row.entry4;
        record.values[56] = row.entry56;
        record.values[34] = row.entry34;
        record.values[147] = row.entry147;
    }
    // Reset then three NextSlot calls bring the count back to three while the fourth slot keeps
    // its row of 1000s, so statistics that read past the count would show 1000 as a maximum; the
    // expectations also rely on the three slots still holding the rows written above.
    table.Reset();
    for (int r = 0; r < 3; ++r) table.NextSlot();
    return table;
}

struct StatisticsCase {
    int entry;
    std::size_t values;
    double minimum, maximum, mean;
};

class CaptureStatisticsTest : public testing::TestWithParam<StatisticsCase> {};

TEST_P(CaptureStatisticsTest, OverTheRecordsOfTheCaptureLeavingOutNoValue)
{
    const StatisticsCase& c = GetParam();
    const CaptureStatistics statistics = ComputeCaptureStatistics(TableRecords(ThreeRecords()));
    const EntryStatistics& s = statistics.at(static_cast<std::size_t>(c.entry));
    EXPECT_EQ(s.values, c.values);
    // NaN never equals itself, so an expected NaN is matched with isnan and every other value by
    // exact equality.
    const auto same = [](double actual, double expected) {
        return std::isnan(expected) ? std::isnan(actual) : actual == expected;
    };
    EXPECT_TRUE(same(s.minimum, c.minimum)) << s.minimum;
    EXPECT_TRUE(same(s.maximum, c.maximum)) << s.maximum;
    EXPECT_TRUE(same(s.mean, c.mean)) << s.mean;
}

// Entry 5 is never set in the rows, so the three expected zeros are what each record holds when it
// is not written.
INSTANTIATE_TEST_SUITE_P(
    Entries, CaptureStatisticsTest,
    testing::Values(StatisticsCase{1, 3, -5, 5, 0},                       // the clock's integer field
                    StatisticsCase{3, 3, 2, 3, 7.0 / 3},                  // reset counts 2, 2, 3
                    StatisticsCase{4, 3, 1, 6, 3},                        // 9 / 3
                    StatisticsCase{56, 2, 10, 20, 15},                    // one record has no value
                    StatisticsCase{34, 0, kNoValue, kNoValue, kNoValue},  // none has a value
                    StatisticsCase{147, 3, -0.5, 0.75, 0.5 / 3},          // (0.25 - 0.5 + 0.75) / 3
                    StatisticsCase{5, 3, 0, 0, 0}),
    [](const auto& info) { return "Entry" + std::to_string(info.param.entry); });

TEST(CaptureStatisticsEmptyTest, NoRecordsGiveNoStatistics)
{
    RecordTable table = ThreeRecords();
    table.Reset();
    const CaptureStatistics statistics = ComputeCaptureStatistics(TableRecords(table));
    for (int k = kFirstEntry; k <= kLastEntry; ++k) {
        EXPECT_EQ(statistics.at(static_cast<std::size_t>(k)).values, 0u) << k;
        EXPECT_TRUE(std::isnan(statistics.at(static_cast<std::size_t>(k)).mean)) << k;
    }
}

}  // namespace
}  // namespace qav1
