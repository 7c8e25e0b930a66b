/*
 * Tests limit checking. ClassifyValue places one value against up to four optional limits.
 * LimitsTable keeps EntryLimits per entry number and classifies the entries of a TelemetryRecord.
 * StandingOf reduces a record to its worst class, and LimitsTally counts, over records checked in
 * turn, how many fell in each class per entry and which record did so first. The parameterised
 * suites pin every boundary: a value exactly on a limit belongs to the milder side, and NaN or
 * infinite values count as no value and are Inside.
 */
#include "entry_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace qav1 {
namespace {

// NaN and both infinities are the no-value inputs; the Inside suite expects each of them to
// classify as Inside even under kAll.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// All four sides set: red below -10, yellow below 0, yellow above 50, red above 60.
constexpr EntryLimits kAll{.redLow = -10, .yellowLow = 0, .yellowHigh = 50, .redHigh = 60};
// Only red limits, so everything from -10 to 60 inclusive, such as -9.5, is Inside, and nothing
// can be yellow.
constexpr EntryLimits kRedOnly{.redLow = -10, .yellowLow = std::nullopt, .yellowHigh = std::nullopt, .redHigh = 60};
constexpr EntryLimits kYellowOnly{.redLow = std::nullopt, .yellowLow = 0, .yellowHigh = 50, .redHigh = std::nullopt};
// kLowOnly and kHighOnly leave one side open, so a value on the open side is Inside however far
// out it lies.
constexpr EntryLimits kLowOnly{.redLow = -10, .yellowLow = 0, .yellowHigh = std::nullopt, .redHigh = std::nullopt};
constexpr EntryLimits kHighOnly{.redLow = std::nullopt, .yellowLow = std::nullopt, .yellowHigh = 50, .redHigh = 60};
// Red and yellow at the same place on both sides: nothing between them is yellow.
constexpr EntryLimits kNoYellowBand{.redLow = 0, .yellowLow = 0, .yellowHigh = 50, .redHigh = 50};
// A value that must be exactly 1 (a flag that should be set).
constexpr EntryLimits kExactlyOne{.redLow = std::nullopt, .yellowLow = 1, .yellowHigh = 1, .redHigh = std::nullopt};

// One classification input. Its name becomes the test suffix through CaseName and the printed form
// through PrintTo.
struct BoundaryCase {
    std::string name;
    EntryLimits limits;
    double value;
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const testing::TestParamInfo<BoundaryCase>& info) { return info.param.name; }

// Below and Above return the nearest double on either side of a limit, so the tests probe the
// exact edge. For example, Below(-10) under kAll must already be RedLow, while -10 itself is only
// YellowLow.
double Below(double limit) { return std::nextafter(limit, -kInfinity); }
double Above(double limit) { return std::nextafter(limit, kInfinity); }

// There is one fixture per expected class, so each instantiation below lists only inputs that must
// give that class.
class InsideTest : public testing::TestWithParam<BoundaryCase> {};
class RedLowTest : public testing::TestWithParam<BoundaryCase> {};
class YellowLowTest : public testing::TestWithParam<BoundaryCase> {};
class YellowHighTest : public testing::TestWithParam<BoundaryCase> {};
class RedHighTest : public testing::TestWithParam<BoundaryCase> {};

TEST_P(InsideTest, Classifies) { EXPECT_EQ(ClassifyValue(GetParam().limits, GetParam().value), LimitClass::Inside); }
TEST_P(RedLowTest, Classifies) { EXPECT_EQ(ClassifyValue(GetParam().limits, GetParam().value), LimitClass::RedLow); }
TEST_P(YellowLowTest, Classifies)
{
    EXPECT_EQ(ClassifyValue(GetParam().limits, GetParam().value), LimitClass::YellowLow);
}
TEST_P(YellowHighTest, Classifies)
{
    EXPECT_EQ(ClassifyValue(GetParam().limits, GetParam().value), LimitClass::YellowHigh);
}
TEST_P(RedHighTest, Classifies) { EXPECT_EQ(ClassifyValue(GetParam().limits, GetParam().value), LimitClass::RedHigh); }

// -0.0 compares equal to 0, so it sits on yellowLow and is Inside like 0. With kNoYellowBand, 0
// and 50 are on both a red and a yellow limit and still count as Inside.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, InsideTest,
    testing::Values(BoundaryCase{"AtYellowLow", kAll, 0}, BoundaryCase{"AtYellowHigh", kAll, 50},
                    BoundaryCase{"NegativeZeroAtYellowLow", kAll, -0.0}, BoundaryCase{"Between", kAll, 25},
                    BoundaryCase{"NoValue", kAll, kNaN}, BoundaryCase{"NoValueWithoutLimits", EntryLimits{}, kNaN},
                    BoundaryCase{"InfiniteIsNoValue", kAll, kInfinity},
                    BoundaryCase{"MinusInfiniteIsNoValue", kAll, -kInfinity},
                    BoundaryCase{"NoLimitsAtAll", EntryLimits{}, 1e300},
                    BoundaryCase{"AtRedLowWithoutYellow", kRedOnly, -10},
                    BoundaryCase{"AtRedHighWithoutYellow", kRedOnly, 60},
                    BoundaryCase{"BelowYellowWithoutYellowLow", kRedOnly, -9.5},
                    BoundaryCase{"HighWithoutHighSide", kLowOnly, 1e300},
                    BoundaryCase{"LowWithoutLowSide", kHighOnly, -1e300},
                    BoundaryCase{"AtSharedLowLimit", kNoYellowBand, 0},
                    BoundaryCase{"AtSharedHighLimit", kNoYellowBand, 50},
                    BoundaryCase{"ExactlyTheOneValue", kExactlyOne, 1}),
    CaseName);

// Red starts strictly beyond the red limit: the largest double below -10 is already RedLow under
// kAll and kLowOnly.
INSTANTIATE_TEST_SUITE_P(Boundaries, RedLowTest,
                         testing::Values(BoundaryCase{"JustBelowRedLow", kAll, Below(-10)},
                                         BoundaryCase{"FarBelow", kAll, -1e300},
                                         BoundaryCase{"RedLowAlone", kRedOnly, -10.5},
                                         BoundaryCase{"WithoutHighSide", kLowOnly, Below(-10)},
                                         BoundaryCase{"JustBelowSharedLimit", kNoYellowBand, Below(0)}),
                         CaseName);

// A value on a red limit is still yellow: -10 under kAll is YellowLow. Without red limits
// (kYellowOnly), even -1e300 stays yellow. With kExactlyOne, 0 is YellowLow here and 2 is
// YellowHigh below.
INSTANTIATE_TEST_SUITE_P(Boundaries, YellowLowTest,
                         testing::Values(BoundaryCase{"AtRedLow", kAll, -10},
                                         BoundaryCase{"JustBelowYellowLow", kAll, Below(0)},
                                         BoundaryCase{"WithoutRedSideFarBelow", kYellowOnly, -1e300},
                                         BoundaryCase{"WithoutHighSide", kLowOnly, -5},
                                         BoundaryCase{"BelowTheOneValue", kExactlyOne, 0}),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(Boundaries, YellowHighTest,
                         testing::Values(BoundaryCase{"AtRedHigh", kAll, 60},
                                         BoundaryCase{"JustAboveYellowHigh", kAll, Above(50)},
                                         BoundaryCase{"WithoutRedSideFarAbove", kYellowOnly, 1e300},
                                         BoundaryCase{"WithoutLowSide", kHighOnly, 55},
                                         BoundaryCase{"AboveTheOneValue", kExactlyOne, 2}),
                         CaseName);

// 60.5 under kRedOnly is RedHigh although no yellow limit is set, so red does not depend on
// yellow.
INSTANTIATE_TEST_SUITE_P(Boundaries, RedHighTest,
                         testing::Values(BoundaryCase{"JustAboveRedHigh", kAll, Above(60)},
                                         BoundaryCase{"FarAbove", kAll, 1e300},
                                         BoundaryCase{"RedHighAlone", kRedOnly, 60.5},
                                         BoundaryCase{"WithoutLowSide", kHighOnly, Above(60)},
                                         BoundaryCase{"JustAboveSharedLimit", kNoYellowBand, Above(50)}),
                         CaseName);

// LimitOf gives the limit that was crossed for each out-of-range class, and nullopt for Inside
// because no limit was crossed.
TEST(EntryLimitsTest, TheLimitOfEachClassIsTheOneCrossed)
{
    EXPECT_EQ(kAll.LimitOf(LimitClass::RedLow), -10);
    EXPECT_EQ(kAll.LimitOf(LimitClass::YellowLow), 0);
    EXPECT_EQ(kAll.LimitOf(LimitClass::YellowHigh), 50);
    EXPECT_EQ(kAll.LimitOf(LimitClass::RedHigh), 60);
    EXPECT_EQ(kAll.LimitOf(LimitClass::Inside), std::nullopt);
}

// LimitedEntries comes back sorted by entry number whatever the order of Set. Setting an all-empty
// EntryLimits drops the entry, or never adds it. Of on an entry that was never set gives limits
// whose Any is false.
TEST(LimitsTableTest, ListsTheEntriesWithLimitsInOrderWhateverTheOrderTheyAreSet)
{
    LimitsTable table;
    EXPECT_TRUE(table.Empty());
    table.Set(123, kAll);
    table.Set(3, kHighOnly);
    table.Set(10, kLowOnly);
    table.Set(77, EntryLimits{});  // no limit: not listed
    EXPECT_EQ(table.LimitedEntries(), (std::vector<int>{3, 10, 123}));
    table.Set(10, EntryLimits{});  // limits taken away again
    EXPECT_EQ(table.LimitedEntries(), (std::vector<int>{3, 123}));
    EXPECT_EQ(table.Of(123), kAll);
    EXPECT_FALSE(table.Of(4).Any());
}

// Entry 3 is expected to be judged by record.resetCount rather than by values[3]. With yellowHigh
// 7, a resetCount of 8 is YellowHigh and 7 is Inside, so the bound itself passes. Entry 124 has a
// value but no limits, so it is Inside.
TEST(LimitsTableTest, ClassifiesTheIntegerFieldsAndTheValues)
{
    LimitsTable table;
    table.Set(3, EntryLimits{.redLow = std::nullopt, .yellowLow = std::nullopt, .yellowHigh = 7, .redHigh = 100});
    table.Set(123, kAll);
    TelemetryRecord record;
    record.resetCount = 8;
    record.values[123] = -20;
    record.values[124] = -20;  // no limits
    EXPECT_EQ(table.Classify(record, 3), LimitClass::YellowHigh);
    EXPECT_EQ(table.Classify(record, 123), LimitClass::RedLow);
    EXPECT_EQ(table.Classify(record, 124), LimitClass::Inside);
    record.resetCount = 7;
    EXPECT_EQ(table.Classify(record, 3), LimitClass::Inside);
}

// The standing is Red if any limited entry is red, otherwise Yellow if any is yellow, otherwise
// Inside. A NaN in entry 20 does not lower it, and a red value counts on either the first or the
// last limited entry.
TEST(LimitsTableTest, ARecordStandsByItsWorstValue)
{
    LimitsTable table;
    table.Set(10, kAll);
    table.Set(20, kAll);
    TelemetryRecord record;
    record.values[10] = 25;
    record.values[20] = kNaN;
    EXPECT_EQ(StandingOf(table, record), RecordStanding::Inside);
    record.values[20] = 55;
    EXPECT_EQ(StandingOf(table, record), RecordStanding::Yellow);
    record.values[10] = 61;  // the red value comes first
    EXPECT_EQ(StandingOf(table, record), RecordStanding::Red);
    record.values[10] = 25;
    record.values[20] = -11;  // and last
    EXPECT_EQ(StandingOf(table, record), RecordStanding::Red);
}

// Each Check hands the tally a record and its number. For every entry and class, records counts
// the records in that class and firstRecord keeps the number of the first one, 0 when there was
// none. RecordsOutside counts records with any entry out of Inside (2, 3, 4); RecordsRed counts
// records with any red entry (3 only).
TEST(LimitsTallyTest, CountsRecordsPerEntryAndClassAndKeepsTheFirst)
{
    LimitsTable table;
    table.Set(10, kAll);
    table.Set(20, kAll);
    LimitsTally tally(table);
    TelemetryRecord record;
    // Each call overwrites both values in the same record before Check, so one record object
    // stands for each numbered record in turn.
    const auto check = [&](double value10, double value20, std::uint32_t number) {
        record.values[10] = value10;
        record.values[20] = value20;
        tally.Check(record, number);
    };
    check(25, 25, 1);   // inside
    check(55, 25, 2);   // 10 yellow high
    check(61, -1, 3);   // 10 red high, 20 yellow low
    check(55, kNaN, 4); // 10 yellow high
    check(25, 25, 5);   // inside
    EXPECT_EQ(tally.CountOf(10, LimitClass::YellowHigh).records, 2U);
    EXPECT_EQ(tally.CountOf(10, LimitClass::YellowHigh).firstRecord, 2U);
    EXPECT_EQ(tally.CountOf(10, LimitClass::RedHigh).records, 1U);
    EXPECT_EQ(tally.CountOf(10, LimitClass::RedHigh).firstRecord, 3U);
    EXPECT_EQ(tally.CountOf(20, LimitClass::YellowLow).records, 1U);
    EXPECT_EQ(tally.CountOf(20, LimitClass::YellowLow).firstRecord, 3U);
    EXPECT_EQ(tally.CountOf(20, LimitClass::RedLow).records, 0U);
    EXPECT_EQ(tally.CountOf(20, LimitClass::RedLow).firstRecord, 0U);
    EXPECT_EQ(tally.RecordsOutside(), 3U);  // records 2, 3, 4
    EXPECT_EQ(tally.RecordsRed(), 1U);      // record 3
}

}  // namespace
}  // namespace qav1
