/*
 * Checks the text forms of telemetry values. Clock seconds become a calendar date with an optional
 * time in a locale's forms. Signed elapsed seconds become floored days plus a clock, and numbers
 * become a count, a flag or two-decimal fixed text. Whole record entries are rendered by index.
 * Non-finite inputs give empty text in every renderer checked here. A large sweep compares the
 * fast Fixed2Chars digits with std::to_chars, and PadRight is checked to pad without truncating.
 */
#include "renderings.h"

#include "fixed2_samples.h"
#include "test_locales.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qav1 {
namespace {

using testsupport::American;
using testsupport::German;

// NaN and both infinities stand for values with no renderable number; each renderer tested here
// must return empty text for them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TimeCase {
    const char* name;
    double seconds;
    const char* german;
    const char* american;
};

class SatelliteTimeTextTest : public testing::TestWithParam<TimeCase> {};

// At exactly midnight the date is shown alone; any other second adds the time. So 0 gives only the
// date, and 86399 gives the date with 23:59:59. Negative seconds count back before the epoch, down
// to the smallest 32-bit value.
TEST_P(SatelliteTimeTextTest, WritesTheCalendarTimeInTheLocaleForms)
{
    const TimeCase& c = GetParam();
    EXPECT_EQ(SatelliteTimeText(c.seconds, German()).toStdString(), c.german);
    EXPECT_EQ(SatelliteTimeText(c.seconds, American()).toStdString(), c.american);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, SatelliteTimeTextTest,
    testing::Values(
        TimeCase{.name = "Epoch", .seconds = 0, .german = "01.01.1970", .american = "1/1/1970"},
        TimeCase{.name = "LastSecondOfFirstDay", .seconds = 86399, .german = "01.01.1970 23:59:59",
                 .american = "1/1/1970 11:59:59 PM"},
        TimeCase{.name = "BeforeEpoch", .seconds = -1, .german = "31.12.1969 23:59:59",
                 .american = "12/31/1969 11:59:59 PM"},
        TimeCase{.name = "Afternoon", .seconds = 1292769192, .german = "19.12.2010 14:33:12",
                 .american = "12/19/2010 2:33:12 PM"},
        TimeCase{.name = "MidnightAlone", .seconds = 1292716800, .german = "19.12.2010", .american = "12/19/2010"},
        TimeCase{.name = "SecondAfterMidnight", .seconds = 1292716801, .german = "19.12.2010 00:00:01",
                 .american = "12/19/2010 12:00:01 AM"},
        TimeCase{.name = "LargestClock", .seconds = 2147483647, .german = "19.01.2038 03:14:07",
                 .american = "1/19/2038 3:14:07 AM"},
        TimeCase{.name = "SmallestClock", .seconds = -2147483648.0, .german = "13.12.1901 20:45:52",
                 .american = "12/13/1901 8:45:52 PM"},
        TimeCase{.name = "NoValue", .seconds = kNaN, .german = "", .american = ""},
        TimeCase{.name = "Infinite", .seconds = -kInf, .german = "", .american = ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SatelliteTimeTextTest, IgnoresTheProcessTimeZone)
{
    // The clock is a calendar time: no zone or daylight shift, whatever TZ says.
    const QByteArray saved = qgetenv("TZ");
    // TZ is switched to a zone with daylight saving; the text must still be the plain calendar
    // time with no shift applied.
    qputenv("TZ", "America/New_York");
    const QString text = SatelliteTimeText(1278000000, German());  // a July (daylight-saving) day
    // TZ is restored before the comparison so later tests see the process's own setting. An unset
    // TZ is unset again rather than left set to an empty value.
    if (saved.isNull()) qunsetenv("TZ"); else qputenv("TZ", saved);
    EXPECT_EQ(text.toStdString(), "01.07.2010 16:00:00");
}

struct ElapsedCase {
    std::int32_t seconds;
    const char* text;
};

// A row's name from its count of seconds: "Seconds90061", "MinusSeconds1".
std::string SecondsName(long long seconds)
{
    // -(seconds + 1) + 1ULL gives the magnitude without negating the smallest long long, which has
    // no positive counterpart. For -1 it is 0 + 1 = 1, giving "MinusSeconds1".
    return (seconds < 0 ? "MinusSeconds" : "Seconds") + std::to_string(seconds < 0 ? -(seconds + 1) + 1ULL : static_cast<unsigned long long>(seconds));
}

class ElapsedTextTest : public testing::TestWithParam<ElapsedCase> {};

// Days are floored, so the clock part always lies in 00:00:00..23:59:59. For example, -1 is -1 day
// plus 86399 s, and -86401 is -2 days plus 86399 s. The smallest int32, -2147483648, floors to
// -24856 days (-2147558400 s), leaving 74752 s, which is 20:45:52.
TEST_P(ElapsedTextTest, SplitsIntoFlooredDaysAndAClock)
{
    EXPECT_EQ(ElapsedText(GetParam().seconds).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Counts, ElapsedTextTest,
                         testing::Values(ElapsedCase{0, "0d 00:00:00"}, ElapsedCase{90061, "1d 01:01:01"},
                                         ElapsedCase{86400, "1d 00:00:00"}, ElapsedCase{-1, "-1d 23:59:59"},
                                         ElapsedCase{-86400, "-1d 00:00:00"}, ElapsedCase{-86401, "-2d 23:59:59"},
                                         ElapsedCase{8640000, "100d 00:00:00"},
                                         ElapsedCase{2147483647, "24855d 03:14:07"},
                                         ElapsedCase{std::numeric_limits<std::int32_t>::min(), "-24856d 20:45:52"}),
                         [](const auto& info) { return SecondsName(info.param.seconds); });

// One value with its expected count, flag and American two-decimal text; the non-finite rows
// expect empty text from all three.
struct NumberCase {
    const char* name;
    double value;
    const char* count;
    const char* flag;
    const char* fixed2;  // with a decimal point
};

class NumberRenderingTest : public testing::TestWithParam<NumberCase> {};

// Counts round to nearest with ties to even: 0.5 gives 0, 1.5 and 2.5 give 2, and -2.5 gives -2.
// Counts never group digits. The flag is TRUE only where the value rounds to 1, so 0.5000001 is
// TRUE while 0.5, 1.5 and 2 are FALSE. Fixed2 rounds the exact binary value. So 2.675, stored just
// below the tie, gives 2.67, and exact ties go to even: 0.125 gives 0.12 and 0.375 gives 0.38.
TEST_P(NumberRenderingTest, RendersEachClass)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(CountText(c.value).toStdString(), c.count);
    EXPECT_EQ(FlagText(c.value).toStdString(), c.flag);
    EXPECT_EQ(Fixed2Text(c.value, American()).toStdString(), c.fixed2);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NumberRenderingTest,
    testing::Values(
        NumberCase{.name = "Zero", .value = 0, .count = "0", .flag = "FALSE", .fixed2 = "0.00"},
        NumberCase{.name = "NegativeZero", .value = -0.0, .count = "0", .flag = "FALSE", .fixed2 = "0.00"},
        NumberCase{.name = "One", .value = 1, .count = "1", .flag = "TRUE", .fixed2 = "1.00"},
        NumberCase{.name = "Half", .value = 0.5, .count = "0", .flag = "FALSE", .fixed2 = "0.50"},
        NumberCase{.name = "JustAboveHalf", .value = 0.5000001, .count = "1", .flag = "TRUE", .fixed2 = "0.50"},
        NumberCase{.name = "OneAndAHalf", .value = 1.5, .count = "2", .flag = "FALSE", .fixed2 = "1.50"},
        NumberCase{.name = "Two", .value = 2, .count = "2", .flag = "FALSE", .fixed2 = "2.00"},
        NumberCase{.name = "TwoAndAHalf", .value = 2.5, .count = "2", .flag = "FALSE", .fixed2 = "2.50"},
        NumberCase{.name = "TwelveAndAHalf", .value = 12.5, .count = "12", .flag = "FALSE", .fixed2 = "12.50"},
        NumberCase{.name = "ThirteenAndAHalf", .value = 13.5, .count = "14", .flag = "FALSE", .fixed2 = "13.50"},
        NumberCase{.name = "FortyPointSix", .value = 40.6, .count = "41", .flag = "FALSE", .fixed2 = "40.60"},
        NumberCase{.name = "MinusHalf", .value = -0.5, .count = "0", .flag = "FALSE", .fixed2 = "-0.50"},
        NumberCase{.name = "MinusTwoAndAHalf", .value = -2.5, .count = "-2", .flag = "FALSE", .fixed2 = "-2.50"},
        NumberCase{.name = "Pi", .value = -3.14159, .count = "-3", .flag = "FALSE", .fixed2 = "-3.14"},
        NumberCase{.name = "NoGrouping", .value = 1234567.891, .count = "1234568", .flag = "FALSE",
                   .fixed2 = "1234567.89"},
        NumberCase{.name = "TieBelowHalfInBinary", .value = 2.675, .count = "3", .flag = "FALSE", .fixed2 = "2.67"},
        NumberCase{.name = "ExactTieToEven", .value = 0.125, .count = "0", .flag = "FALSE", .fixed2 = "0.12"},
        NumberCase{.name = "ExactTieUp", .value = 0.375, .count = "0", .flag = "FALSE", .fixed2 = "0.38"},
        NumberCase{.name = "LargestInt32", .value = 2147483647, .count = "2147483647", .flag = "FALSE",
                   .fixed2 = "2147483647.00"},
        NumberCase{.name = "PastInt32", .value = 2147483648.0, .count = "2147483648", .flag = "FALSE",
                   .fixed2 = "2147483648.00"},
        NumberCase{.name = "FarBelowInt32", .value = -1e20, .count = "-100000000000000000000", .flag = "FALSE",
                   .fixed2 = "-100000000000000000000.00"},
        NumberCase{.name = "NoValue", .value = kNaN, .count = "", .flag = "", .fixed2 = ""},
        NumberCase{.name = "PlusInfinity", .value = kInf, .count = "", .flag = "", .fixed2 = ""},
        NumberCase{.name = "MinusInfinity", .value = -kInf, .count = "", .flag = "", .fixed2 = ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fixed2TextTest, UsesTheLocaleDecimalSeparator)
{
    // The German comma replaces the point, and large values get no grouping separators.
    EXPECT_EQ(Fixed2Text(12.5, German()).toStdString(), "12,50");
    EXPECT_EQ(Fixed2Text(-1234567.891, German()).toStdString(), "-1234567,89");
    std::string bytes;
    // AppendFixed2 appends to what the string already holds and inserts the separator bytes as
    // given, however many. -0.004 rounds to zero yet keeps its minus sign, unlike negative zero
    // itself.
    AppendFixed2(bytes, 12.5, ",");
    AppendFixed2(bytes, -0.004, "\xD9\xAB");  // a two-byte separator (Arabic decimal point in UTF-8)
    EXPECT_EQ(bytes, "12,50-0\xD9\xAB" "00");
}

// The fast Fixed2 digits must be the digits std::to_chars gives, for any double.
std::string ToCharsFixed2(double value)
{
    // The buffer uses the same kFixed2MaxChars bound as the fast path, so both sides write into
    // equal space.
    char text[kFixed2MaxChars];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
    return std::string(text, end);
}

std::string FastFixed2(double value)
{
    // Fixed2Chars writes the text into the buffer and returns the end of what it wrote.
    char text[kFixed2MaxChars];
    return std::string(text, Fixed2Chars(value, text));
}

std::vector<double> HardFixed2Values()
{
    // These values sit where rounding at the second decimal is hardest. They include near-ties
    // stored just above or below, a subnormal and the smallest normal double, and integers near
    // 2^52 and 2^53, where halves and then odd integers stop being representable. Values past 2^63
    // and near 2^64 and the largest double are also covered.
    std::vector<double> values = {0.005, 0.015, 0.025, 1.005, 1.015, 2.675, 1e-300, 5e-324, 0.004999999999999999,
                                  4503599627370495.5, 9007199254740991.0, 9007199254740993.0, 1e17, 9.3e18,
                                  1.8e19, 1e300, std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min()};
    // Each k/8 is an exact binary fraction, so every odd k gives an exact tie at the third
    // decimal, such as 3/8 = 0.375.
    for (int k = -4000; k <= 4000; ++k) values.push_back(k / 8.0);     // exact ties at the third decimal
    // k * 0.005 is rarely exact, so each product lands just above or below the decimal tie. The
    // next line steps one double further upward with nextafter.
    for (int k = -2000; k <= 2000; ++k) values.push_back(k * 0.005);   // doubles next to the ties
    for (int k = 0; k < 2000; ++k) values.push_back(std::nextafter(k * 0.005, 1e9));
    // A fixed seed makes the draw the same on every run, so a reported mismatch can be reproduced.
    std::mt19937_64 random(20101219);
    for (int k = 0; k < 200000; ++k) {
        // Random 64-bit patterns read as doubles spread evenly over all exponents and signs. NaN
        // and infinity patterns are dropped because the comparison covers finite values only.
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) values.push_back(value);
    }
    // A uniform draw over the magnitudes telemetry values usually take.
    std::uniform_real_distribution<double> telemetry(-100000.0, 100000.0);
    for (int k = 0; k < 200000; ++k) values.push_back(telemetry(random));
    // The edge cases and a moderate draw of the mixture that qav1-check-fixed2 runs on tens
    // of millions of values.
    for (const double value : testsupport::Fixed2EdgeValues()) values.push_back(value);
    std::mt19937_64 mixture(20261213);
    for (int k = 0; k < 600000; ++k) values.push_back(testsupport::Fixed2RandomValue(mixture));
    return values;
}

TEST(Fixed2CharsTest, GivesTheDigitsOfToChars)
{
    // Only the first ten mismatches are reported, so a systematic error does not flood the output.
    // The final count still includes every one.
    int mismatches = 0;
    for (const double value : HardFixed2Values()) {
        // Negative zero alone is written without its sign.
        const std::string expected = value == 0.0 ? std::string("0.00") : ToCharsFixed2(value);
        const std::string fast = FastFixed2(value);
        if (fast != expected && ++mismatches <= 10) {
            // The value is printed as its bit pattern so the exact double can be rebuilt from the
            // failure message.
            ADD_FAILURE() << "value " << std::bit_cast<std::uint64_t>(value) << ": " << fast << " != " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The entry index picks the display class. Index 1 renders fcpuRtcSeconds as calendar time, 2
// renders ptbRtcSeconds as elapsed time and 3 renders resetCount. The other indexes read values at
// the same index. 12.5 as a Count gives 12 (tie to even), 13.5 gives 14, and as Fixed2 12.5 gives
// "12,50" in German.
TEST(EntryTextTest, RendersEachEntryByItsDisplayClass)
{
    TelemetryRecord record;
    record.fcpuRtcSeconds = 1292769192;
    record.ptbRtcSeconds = -1;
    record.resetCount = -7;
    record.values[4] = 12.5;     // Count
    record.values[6] = 12.5;     // Fixed2
    record.values[34] = kInf;    // Count fed by a float field
    record.values[77] = 1;       // Flag
    record.values[78] = 0;       // Flag
    record.values[148] = 13.5;   // Count
    const RenderLocale german = German();
    EXPECT_EQ(EntryText(record, 1, german).toStdString(), "19.12.2010 14:33:12");
    EXPECT_EQ(EntryText(record, 2, german).toStdString(), "-1d 23:59:59");
    EXPECT_EQ(EntryText(record, 3, german).toStdString(), "-7");
    EXPECT_EQ(EntryText(record, 4, german).toStdString(), "12");
    EXPECT_EQ(EntryText(record, 6, german).toStdString(), "12,50");
    EXPECT_EQ(EntryText(record, 34, german).toStdString(), "");
    EXPECT_EQ(EntryText(record, 77, german).toStdString(), "TRUE");
    EXPECT_EQ(EntryText(record, 78, german).toStdString(), "FALSE");
    EXPECT_EQ(EntryText(record, 148, german).toStdString(), "14");
    // values[147] was never set, so it holds zero and renders as Fixed2 with the German comma.
    EXPECT_EQ(EntryText(record, 147, german).toStdString(), "0,00");
}

TEST(PadRightTest, FillsButNeverCuts)
{
    // A null string pads to the full width of spaces. Text as long as or longer than the width
    // comes back whole, never cut.
    EXPECT_EQ(PadRight(QString(), 32), QString(32, u' '));
    EXPECT_EQ(PadRight(QStringLiteral("mA"), 8), QStringLiteral("mA      "));
    EXPECT_EQ(PadRight(QStringLiteral("19.12.2010 14:33:12"), 10), QStringLiteral("19.12.2010 14:33:12"));
    EXPECT_EQ(PadRight(QStringLiteral("Accel Z"), 7), QStringLiteral("Accel Z"));
}

}  // namespace
}  // namespace qav1
