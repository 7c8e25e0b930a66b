/*
 * Tests how ParseCommandLine reads the sharing options, and the summary line printed after a
 * share. ParseCommandLine yields either a CommandLine, whose share member holds the station,
 * satellite, endpoint and wait, or a UsageError, whose message is searched for a telling phrase.
 * Sharing options are added after a live link built by Link, because --share without one is
 * refused. ShareSummary turns ShareTotals into one line and sets a flag telling whether everything
 * that could be sent was sent.
 */
#include "command_line.h"
#include "live_share.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qav1 {
namespace {

// A live link to share, before the options under test.
std::vector<std::string_view> Link(std::vector<std::string_view> more)
{
    // The connection and an output of "-" make this a live link. Without them, --share is refused,
    // as the ShareWithoutLink case shows.
    std::vector<std::string_view> arguments{"--connect", "127.0.0.1:8001", "-o", "-"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(ShareOptionsTest, ReadsTheStationAndTheSatellite)
{
    // Mixes the attached "--norad=99999" form with separate values. It also passes a negative
    // latitude, which must be read as a value and not as an option.
    const auto parsed = ParseCommandLine(Link({"--share", "--norad=99999", "--callsign", "DL0ABC-1", "--lat", "-33.5",
                                               "--lon", "151.25", "--sids-url", "http://127.0.0.1:9/api/telemetry/",
                                               "--share-wait", "2.5"}));
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).message;
    const ShareOptions& share = std::get<CommandLine>(parsed).share;
    EXPECT_TRUE(share.share);
    EXPECT_EQ(share.noradId, 99999);
    EXPECT_EQ(share.callsign, "DL0ABC-1");
    EXPECT_EQ(share.latitude, -33.5);
    EXPECT_EQ(share.longitude, 151.25);
    EXPECT_EQ(share.sidsUrl, "http://127.0.0.1:9/api/telemetry/");
    EXPECT_EQ(share.waitSeconds, 2.5);
}

TEST(ShareOptionsTest, TakesTheCallsignFromTheStation)
{
    // No --callsign is given, so the callsign must come from --station.
    const auto parsed = ParseCommandLine(Link({"--station", "OK1XYZ", "--share", "--norad", "1", "--lat", "0", "--lon", "0"}));
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).message;
    EXPECT_EQ(std::get<CommandLine>(parsed).share.callsign, "OK1XYZ");
    // An optional that stays empty when --sids-url is absent.
    EXPECT_FALSE(std::get<CommandLine>(parsed).share.sidsUrl);  // the public endpoint
}

TEST(ShareOptionsTest, NothingIsSharedUnlessAsked)
{
    // The link alone parses, and share stays false.
    const auto parsed = ParseCommandLine(Link({}));
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    EXPECT_FALSE(std::get<CommandLine>(parsed).share.share);
}

struct RefusedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    // Only a fragment of the message, found by substring search, so the rest of the wording can
    // change.
    const char* says;
};

class ShareOptionsRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(ShareOptionsRefusedTest, SaysWhy)
{
    const auto parsed = ParseCommandLine(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_NE(std::get<UsageError>(parsed).message.find(GetParam().says), std::string::npos)
        << std::get<UsageError>(parsed).message;
}

// A complete station and satellite. With it, ShareWithoutLink can fail only for the missing link.
const std::vector<std::string_view> kStation{"--norad", "99999", "--callsign", "MYCALL", "--lat", "52", "--lon", "13"};

// Takes first by value and appends then to it, so the shared kStation is not changed.
std::vector<std::string_view> With(std::vector<std::string_view> first, const std::vector<std::string_view>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Several cases give a single bad value and omit other required options. The expected phrase must
// still appear in the message, for example "-90 to 90" for "--lat 90.5".
INSTANTIATE_TEST_SUITE_P(
    Refused, ShareOptionsRefusedTest,
    testing::Values(
        RefusedCase{"ShareWithoutLink", With({"--share", "a.kss"}, kStation), "--share sends the beacons of a live link"},
        RefusedCase{"OptionWithoutShare", Link({"--callsign", "MYCALL"}), "option --callsign is meant for --share"},
        RefusedCase{"NoSatellite", Link({"--share", "--callsign", "MYCALL", "--lat", "1", "--lon", "1"}), "--norad ID"},
        RefusedCase{"NoPosition", Link({"--share", "--norad", "5", "--callsign", "MYCALL", "--lat", "1"}), "--lon DEG"},
        RefusedCase{"NoCallsign", Link({"--share", "--norad", "5", "--lat", "1", "--lon", "1"}), "--callsign CALL"},
        RefusedCase{"LatitudePastThePole", Link({"--share", "--lat", "90.5"}), "-90 to 90"},
        RefusedCase{"LongitudeNotANumber", Link({"--share", "--lon", "13E"}), "-180 to 180"},
        RefusedCase{"LongitudeInfinite", Link({"--share", "--lon", "inf"}), "-180 to 180"},
        RefusedCase{"NoradZero", Link({"--share", "--norad", "0"}), "a whole number from 1"},
        RefusedCase{"NoradNotWhole", Link({"--share", "--norad", "12.5"}), "a whole number from 1"},
        RefusedCase{"CallsignWithBlank", Link({"--share", "--callsign", "MY CALL"}), "without blanks"},
        RefusedCase{"UrlOfAnotherScheme", Link({"--share", "--sids-url", "ftp://example.org/"}), "http:// or https://"},
        RefusedCase{"WaitOfNoTime", Link({"--share", "--share-wait", "0"}), "greater than 0"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

struct SummaryCase {
    const char* name;
    ShareTotals totals;
    const char* line;
    bool complete;
};

class ShareSummaryTest : public testing::TestWithParam<SummaryCase> {};

// complete starts as the opposite of the expected result, so the check proves ShareSummary writes
// the flag both ways.
TEST_P(ShareSummaryTest, SaysWhatWasSentAndLeftOut)
{
    bool complete = !GetParam().complete;
    EXPECT_EQ(ShareSummary("http://h/api/telemetry/", GetParam().totals, complete), GetParam().line);
    EXPECT_EQ(complete, GetParam().complete);
}

// AllSent has three retries and a last failure, yet the line mentions neither, because nothing was
// left out. It also uses the singular "beacon". In EveryReason, 1 + 2 + 3 + 4 = 10 are left out,
// and the last failure follows as "; last: why". Only that case reports the share as incomplete.
INSTANTIATE_TEST_SUITE_P(
    Lines, ShareSummaryTest,
    testing::Values(
        SummaryCase{"AllSent", {.sent = 1, .retries = 3, .lastFailure = "busy"}, "shared with http://h/api/telemetry/: 1 beacon sent", true},
        // Frames without a time are never sent, but that is no failure of the share.
        SummaryCase{"WithoutTime",
                    {.sent = 2, .withoutTime = 3, .lastFailure = {}},
                    "shared with http://h/api/telemetry/: 2 beacons sent, 3 left out (3 without a reception time)",
                    true},
        SummaryCase{"EveryReason",
                    {.sent = 0, .withoutTime = 1, .refused = 2, .queueFull = 3, .unsent = 4, .lastFailure = "why"},
                    "shared with http://h/api/telemetry/: 0 beacons sent, 10 left out (1 without a reception time, "
                    "2 refused by the server, 3 while too many were waiting, 4 not accepted by the end); last: why",
                    false}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
