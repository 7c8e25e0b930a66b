#include "reception_time_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qav1 {
namespace {

struct TextCase {
    const char* name;
    std::uint64_t ms;  // since 1970-01-01 00:00:00 UTC
    const char* text;
};

class ReceptionTimeTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ReceptionTimeTextTest, IsUtcWithMilliseconds)
{
    EXPECT_EQ(ReceptionTimeText(GetParam().ms), GetParam().text);
    TelemetryRecord record;
    SetReceptionTime(record, GetParam().ms);
    EXPECT_EQ(ReceptionTimeText(record), GetParam().text);
}

// Worked out with 86400 s a day, 365 days a year plus the Gregorian leap days, and for
// the far years the calendar's 400-year cycle of 146097 days.
INSTANTIATE_TEST_SUITE_P(
    Times, ReceptionTimeTextTest,
    testing::Values(TextCase{"Epoch", 0, "1970-01-01T00:00:00.000Z"},
                    TextCase{"LastMillisecondOfTheFirstSecond", 999, "1970-01-01T00:00:00.999Z"},
                    // 00 00 01 87 E0 8C CA CD: the example of the timestamp frame's format.
                    TextCase{"TimestampExample", 0x00000187E08CCACDULL, "2023-05-03T07:38:56.077Z"},
                    // (10957 days to 2000-01-01 + 31 + 28) × 86400000 and the last ms of that day.
                    TextCase{"LeapDayOf2000", 951782400000ULL, "2000-02-29T00:00:00.000Z"},
                    TextCase{"EndOfLeapDay", 951868799999ULL, "2000-02-29T23:59:59.999Z"},
                    // 2100 is no leap year: 47482 days to 2100-01-01, + 31 + 28.
                    TextCase{"NoLeapDayIn2100", 4107542400000ULL, "2100-03-01T00:00:00.000Z"},
                    // 2932897 days to 10000-01-01, less one millisecond; then that day itself.
                    TextCase{"LastFourDigitYear", 253402300799999ULL, "9999-12-31T23:59:59.999Z"},
                    TextCase{"FiveDigitYear", 253402300800000ULL, "+10000-01-01T00:00:00.000Z"},
                    // 2^64 - 1 ms: 213503982334 days and 51951.615 s: 1461385 cycles of 400 years from
                    // 1970-01-01, then 17989 days: 17897 to 2019-01-01 and 92 more, to 3 April.
                    TextCase{"LatestTime", 0xFFFFFFFFFFFFFFFFULL, "+584556019-04-03T14:25:51.615Z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReceptionTimeTextTest, RecordWithoutReceptionTimeHasNoText)
{
    TelemetryRecord record;
    SetReceptionTime(record, 0x00000187E08CCACDULL);
    SetReceptionTime(record, std::nullopt);
    EXPECT_EQ(ReceptionTimeText(record), "");
}

}  // namespace
}  // namespace qav1
