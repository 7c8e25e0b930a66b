// The form that shares a frame by the SiDS convention, field by field.
#include "sids_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qav1 {
namespace {

// received is (19,480 × 86,400 + 27,536) s × 1000 + 77 = 1,683,099,536,077 ms, where 27,536 s is 7
// h 38 min 56 s.
TEST(SidsFormTest, HoldsEveryFieldEncoded)
{
    // 2023-05-03T07:38:56.077Z (see telemetry_page_test.cpp).
    const std::uint64_t received = (19480ULL * 86400 + 7 * 3600 + 38 * 60 + 56) * 1000 + 77;
    // The frame goes out as uppercase hex, two digits per byte: 01AB00FF.
    const std::vector<std::uint8_t> frame{0x01, 0xAB, 0x00, 0xFF};
    const StationPlace station{.callsign = "DL0ABC/P", .latitude = -33.8688, .longitude = 151.2093};
    // The fields come in a fixed order and are form-encoded, so '/' becomes %2F and ':' becomes
    // %3A. Degrees are written unsigned with a hemisphere letter, so -33.8688 becomes 33.8688S.
    EXPECT_EQ(SidsForm(43017, station, frame, received).toStdString(),
              "noradID=43017&source=DL0ABC%2FP&timestamp=2023-05-03T07%3A38%3A56.077Z&frame=01AB00FF"
              "&locator=longLat&longitude=151.2093E&latitude=33.8688S");
}

struct DegreesCase {
    const char* name;
    double degrees;
    const char* text;
};

class DegreesTextTest : public testing::TestWithParam<DegreesCase> {};

TEST_P(DegreesTextTest, WritesFourDecimalsAndTheHemisphere)
{
    // The two letters are the ones used for positive and for negative degrees.
    EXPECT_EQ(DegreesText(GetParam().degrees, 'E', 'W'), GetParam().text);
}

// Rounding to four decimals comes before the letter is chosen. -0.00001 rounds to zero and, like
// -0.0, is written with E. 9.99996 rounds up to 10.0000.
INSTANTIATE_TEST_SUITE_P(Values, DegreesTextTest,
                         testing::Values(DegreesCase{"East", 13.405, "13.4050E"},
                                         DegreesCase{"West", -0.5, "0.5000W"},
                                         DegreesCase{"RoundedUp", 9.99996, "10.0000E"},
                                         DegreesCase{"TinyWestIsNoWest", -0.00001, "0.0000E"},
                                         DegreesCase{"NegativeZero", -0.0, "0.0000E"},
                                         DegreesCase{"DateLine", -180.0, "180.0000W"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A callsign is 1 to 32 characters with no blank or control character. Hyphen and slash are
// allowed.
TEST(SidsFormTest, TakesOnlyCallsignsThatFitAField)
{
    EXPECT_TRUE(IsCallsign("DL0ABC"));
    EXPECT_TRUE(IsCallsign("DL0ABC-JO62/P"));
    EXPECT_FALSE(IsCallsign(""));
    EXPECT_FALSE(IsCallsign("DL0 ABC"));
    EXPECT_FALSE(IsCallsign("DL0ABC\n"));
    EXPECT_FALSE(IsCallsign(std::string(33, 'A')));
    EXPECT_TRUE(IsCallsign(std::string(32, 'A')));
}

}  // namespace
}  // namespace qav1
