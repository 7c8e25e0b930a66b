// SatNOGS DB's telemetry pages: the frames they hold, the entries that are no frame, the
// times as the service writes them, and the next page's link.
#include "telemetry_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qav1 {
namespace {

// 2023-05-03T07:38:56Z: 19,480 days after 1970-01-01 (53 years with 13 leap days, then
// 120 + 2 days of 2023), and 7 h 38 min 56 s.
constexpr std::uint64_t kMay3 = (19480ULL * 86400 + 7 * 3600 + 38 * 60 + 56) * 1000;

// A time as the service writes it, and milliseconds since 1970 UTC, or nullopt when refused.
struct TimeCase {
    const char* name;
    const char* text;
    std::optional<std::uint64_t> ms;
};

class NetworkTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(NetworkTimeTest, ReadsTheTimeInUtc) { EXPECT_EQ(ReadNetworkTime(GetParam().text), GetParam().ms); }

// An offset is taken away: 09:38:56+02:00 is 07:38:56 UTC. A time with no offset is UTC. Digits
// below the millisecond are dropped, not rounded: .077999 gives 77. A date without a time, a time
// without a date, 30 February and times before 1970 are all refused.
INSTANTIATE_TEST_SUITE_P(
    Times, NetworkTimeTest,
    testing::Values(TimeCase{"Zulu", "2023-05-03T07:38:56Z", kMay3},
                    TimeCase{"Milliseconds", "2023-05-03T07:38:56.077Z", kMay3 + 77},
                    TimeCase{"MicrosecondsDropped", "2023-05-03T07:38:56.077999Z", kMay3 + 77},
                    TimeCase{"ZeroOffset", "2023-05-03T07:38:56+00:00", kMay3},
                    TimeCase{"OffsetEastOfUtc", "2023-05-03T09:38:56+02:00", kMay3},
                    TimeCase{"NoOffsetIsUtc", "2023-05-03T07:38:56", kMay3},
                    TimeCase{"DateOnly", "2023-05-03", std::nullopt},
                    TimeCase{"NoDate", "07:38:56", std::nullopt},
                    TimeCase{"NotATime", "yesterday", std::nullopt},
                    TimeCase{"NoSuchDay", "2023-02-30T07:38:56Z", std::nullopt},
                    TimeCase{"Before1970", "1969-12-31T23:59:59Z", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The body is a bare JSON array of 11 entries, and only the first two are frames. Odd-length,
// non-hex, empty, missing or non-string frames, a missing or unreadable time, and the entries that
// are no object make up the other 9.
TEST(TelemetryPageTest, ReadsEveryFrameAndCountsTheEntriesThatAreNone)
{
    const QByteArray body = R"([
        {"frame": "A0B1c2", "timestamp": "2023-05-03T07:38:56Z", "observer": "DL0ABC-JO62",
         "station_id": 17, "observation_id": 12345678},
        {"frame": "00", "timestamp": "2023-05-03T07:38:56.500Z", "observer": ""},
        {"frame": "ABC", "timestamp": "2023-05-03T07:38:56Z", "observer": "odd hex"},
        {"frame": "ZZ", "timestamp": "2023-05-03T07:38:56Z", "observer": "no hex"},
        {"frame": "", "timestamp": "2023-05-03T07:38:56Z", "observer": "empty"},
        {"timestamp": "2023-05-03T07:38:56Z", "observer": "no frame"},
        {"frame": "00", "observer": "no time"},
        {"frame": "00", "timestamp": "soon", "observer": "bad time"},
        {"frame": 17, "timestamp": "2023-05-03T07:38:56Z"},
        "a text",
        null
    ])";
    const auto read = ReadTelemetryPage(body);
    ASSERT_TRUE(std::holds_alternative<TelemetryPage>(read));
    const TelemetryPage& page = std::get<TelemetryPage>(read);
    ASSERT_EQ(page.frames.size(), 2U);
    // Lowercase hex is accepted: c2 reads as 0xC2.
    EXPECT_EQ(page.frames[0].frame, (std::vector<std::uint8_t>{0xA0, 0xB1, 0xC2}));
    EXPECT_EQ(page.frames[0].receivedMs, kMay3);
    EXPECT_EQ(page.frames[0].observer, "DL0ABC-JO62");
    EXPECT_EQ(page.frames[0].stationId, 17);
    EXPECT_EQ(page.frames[0].observationId, 12345678);
    EXPECT_EQ(page.frames[1].frame, std::vector<std::uint8_t>{0x00});
    // ".500" adds 500 ms.
    EXPECT_EQ(page.frames[1].receivedMs, kMay3 + 500);
    // An empty observer names no station.
    EXPECT_EQ(page.frames[1].observer, std::nullopt);
    // No station_id in the entry gives nullopt rather than 0.
    EXPECT_EQ(page.frames[1].stationId, std::nullopt);
    EXPECT_EQ(page.entriesNotUnderstood, 9U);
    // A bare array carries no link to a next page.
    EXPECT_EQ(page.next, std::nullopt);
}

// The paged form: frames come from "results" and the next page from "next". The "count" field is
// not checked.
TEST(TelemetryPageTest, ReadsAPagedObjectWithItsNextPage)
{
    const auto read = ReadTelemetryPage(
        R"({"count": 3, "next": "https://db.example/api/telemetry/?page=2", "results": [
            {"frame": "01", "timestamp": "2023-05-03T07:38:56Z", "observer": "A"}]})");
    ASSERT_TRUE(std::holds_alternative<TelemetryPage>(read));
    EXPECT_EQ(std::get<TelemetryPage>(read).frames.size(), 1U);
    EXPECT_EQ(std::get<TelemetryPage>(read).next, QUrl("https://db.example/api/telemetry/?page=2"));
}

// A refused body and the start of the reason expected, matched by prefix so the reason may add
// detail after it.
struct RefusedCase {
    const char* name;
    const char* body;
    const char* reasonStart;
};

class RefusedPageTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPageTest, SaysWhyItIsNoPage)
{
    const auto read = ReadTelemetryPage(GetParam().body);
    ASSERT_TRUE(std::holds_alternative<PageRefusal>(read));
    EXPECT_TRUE(std::get<PageRefusal>(read).reason.starts_with(GetParam().reasonStart)) << std::get<PageRefusal>(read).reason;
}

// Text that is no JSON, including an empty or cut-off body, is told apart from valid JSON that has
// no "results" list.
INSTANTIATE_TEST_SUITE_P(Answers, RefusedPageTest,
                         testing::Values(RefusedCase{"HtmlPage", "<html>Bad gateway</html>", "the answer is not JSON"},
                                         RefusedCase{"Empty", "", "the answer is not JSON"},
                                         RefusedCase{"CutOff", R"([{"frame": "01")", "the answer is not JSON"},
                                         RefusedCase{"ObjectWithoutResults", R"({"detail": "Not found."})",
                                                     "the answer is no list of frames"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A Link header value and the next-page URL expected from it.
struct LinkCase {
    const char* name;
    const char* header;
    std::optional<QUrl> next;
};

// The page the header came with. A relative link is resolved against it.
const QUrl kPage("https://db.example/api/telemetry/?satellite=5&page=1");

class NextPageLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(NextPageLinkTest, FindsTheNextPage) { EXPECT_EQ(NextPageLink(GetParam().header, kPage), GetParam().next); }

// A next link is found in any position among several links. rel is matched without regard to case,
// with or without quotes, and as one of several space-separated relations. A comma inside <...>
// does not split links. A path-only link takes its scheme and host from kPage. Only rel counts, so
// "next" in title gives nullopt, as do an empty header and a prev link alone.
INSTANTIATE_TEST_SUITE_P(
    Headers, NextPageLinkTest,
    testing::Values(
        LinkCase{"NextOnly", R"(<https://db.example/api/telemetry/?page=2>; rel="next")",
                 QUrl("https://db.example/api/telemetry/?page=2")},
        LinkCase{"PreviousThenNext",
                 R"(<https://db.example/a?page=1>; rel="prev", <https://db.example/a?page=3>; rel="next")",
                 QUrl("https://db.example/a?page=3")},
        LinkCase{"NextThenLast", R"(<https://db.example/a?page=3>; rel="next", <https://db.example/a?page=9>; rel="last")",
                 QUrl("https://db.example/a?page=3")},
        LinkCase{"UnquotedAndUpperCase", "<https://db.example/a?page=2>;REL=Next", QUrl("https://db.example/a?page=2")},
        LinkCase{"OneOfSeveralRelations", R"(<https://db.example/a?page=2>; rel="last next")",
                 QUrl("https://db.example/a?page=2")},
        LinkCase{"CommaInTheUrl", R"(<https://db.example/a?ids=1,2&page=2>; rel="next")",
                 QUrl("https://db.example/a?ids=1,2&page=2")},
        LinkCase{"RelativeToThePage", R"(</api/telemetry/?satellite=5&page=2>; rel="next")",
                 QUrl("https://db.example/api/telemetry/?satellite=5&page=2")},
        LinkCase{"PreviousOnly", R"(<https://db.example/a?page=1>; rel="prev")", std::nullopt},
        LinkCase{"NextInATitleOnly", R"(<https://db.example/a?page=1>; title="next")", std::nullopt},
        LinkCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
