// UTC times of reception: read back from the archive, from the sources' patterns and from
// the user's ranges. Expected values are counted in days from 1970-01-01 by hand.
#include "utc_time.h"

#include <gtest/gtest.h>

namespace qav1 {
namespace {

constexpr std::int64_t kDay = 86'400'000;

struct TimeText {
    const char* name;
    std::int64_t milliseconds;
    const char* text;
};

// The archive's reception times, read back as they are stored.
class StoredTimeTest : public testing::TestWithParam<TimeText> {};

TEST_P(StoredTimeTest, ReadsBackToTheMillisecond)
{
    std::string text = GetParam().text;
    text.pop_back();  // the Z
    EXPECT_EQ(ReadUtcTime(text, "YYYY-MM-DDThh:mm:ss.fff"), GetParam().milliseconds);
}

INSTANTIATE_TEST_SUITE_P(
    Times, StoredTimeTest,
    testing::Values(
        TimeText{"Epoch", 0, "1970-01-01T00:00:00.000Z"},
        TimeText{"LastMillisecondBeforeEpoch", -1, "1969-12-31T23:59:59.999Z"},
        // 0x0000_0187_E08C_CACD, the timestamp frame of the reception-time example.
        TimeText{"TimestampFrameExample", 0x187E08CCACD, "2023-05-03T07:38:56.077Z"},
        // 54 years with 13 leap days to 2024-01-01, then 31 + 28 days, then noon.
        TimeText{"LeapDayNoon", (54 * 365 + 13 + 59) * kDay + 12 * 3'600'000, "2024-02-29T12:00:00.000Z"},
        // 30 years with 7 leap days to 2000-01-01; 2000 is a leap year: 31 + 29 days.
        TimeText{"AfterCenturyLeapDay", (30 * 365 + 7 + 60) * kDay, "2000-03-01T00:00:00.000Z"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Pattern {
    const char* name;
    const char* text;
    const char* pattern;
    std::optional<std::int64_t> milliseconds;
};

class ReadUtcTimeTest : public testing::TestWithParam<Pattern> {};

TEST_P(ReadUtcTimeTest, ReadsOnlyRealTimesInThePattern)
{
    EXPECT_EQ(ReadUtcTime(GetParam().text, GetParam().pattern), GetParam().milliseconds);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadUtcTimeTest,
    testing::Values(Pattern{"SatnogsLineTime", "2023-05-03 07:38:56", "YYYY-MM-DD hh:mm:ss", 1683099536000},
                    Pattern{"DataFileNameTime", "2023-05-03T07-38-56", "YYYY-MM-DDThh-mm-ss", 1683099536000},
                    Pattern{"LeapDay2000", "2000-02-29 00:00:00", "YYYY-MM-DD hh:mm:ss", (30 * 365 + 7 + 59) * kDay},
                    Pattern{"NoLeapDay1900", "1900-02-29 00:00:00", "YYYY-MM-DD hh:mm:ss", std::nullopt},
                    Pattern{"ThirtiethOfFebruary", "2023-02-30 00:00:00", "YYYY-MM-DD hh:mm:ss", std::nullopt},
                    Pattern{"Hour24", "2023-05-03 24:00:00", "YYYY-MM-DD hh:mm:ss", std::nullopt},
                    Pattern{"Second60", "2023-05-03 07:38:60", "YYYY-MM-DD hh:mm:ss", std::nullopt},
                    Pattern{"Month13", "2023-13-03 07:38:56", "YYYY-MM-DD hh:mm:ss", std::nullopt},
                    Pattern{"OtherSeparator", "2023-05-03T07:38:56", "YYYY-MM-DD hh:mm:ss", std::nullopt},
                    Pattern{"LetterForDigit", "2023-05-O3 07:38:56", "YYYY-MM-DD hh:mm:ss", std::nullopt},
                    Pattern{"OneDigitShort", "2023-05-03 07:38:5", "YYYY-MM-DD hh:mm:ss", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct UserTime {
    const char* name;
    const char* text;
    std::optional<UtcSpan> span;
};

class ReadUserTimeTest : public testing::TestWithParam<UserTime> {};

TEST_P(ReadUserTimeTest, CoversWhatTheTextNames)
{
    const auto span = ReadUserTime(GetParam().text);
    ASSERT_EQ(span.has_value(), GetParam().span.has_value());
    if (!span) return;
    EXPECT_EQ(span->first, GetParam().span->first);
    EXPECT_EQ(span->last, GetParam().span->last);
}

// 2023-05-03T00:00:00Z: 1683072000 seconds.
constexpr std::int64_t kMay3 = 1683072000000;

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadUserTimeTest,
    testing::Values(UserTime{"Day", "2023-05-03", UtcSpan{kMay3, kMay3 + kDay - 1}},
                    UserTime{"DayZ", "2023-05-03Z", UtcSpan{kMay3, kMay3 + kDay - 1}},
                    UserTime{"Minute", "2023-05-03T07:38", UtcSpan{kMay3 + 458 * 60'000, kMay3 + 459 * 60'000 - 1}},
                    UserTime{"SecondWithBlank", "2023-05-03 07:38:56",
                             UtcSpan{kMay3 + 27536'000, kMay3 + 27536'999}},
                    UserTime{"Millisecond", "2023-05-03T07:38:56.077Z", UtcSpan{kMay3 + 27536'077, kMay3 + 27536'077}},
                    UserTime{"Hour", "2023-05-03T07", std::nullopt},
                    UserTime{"NoDay", "2023-05", std::nullopt},
                    UserTime{"NoSuchDay", "2023-04-31", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
