// qav1-archive pull and share: their options, and what is refused as wrong usage.
#include "archive_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qav1 {
namespace {

// Forwards to ParseArchiveCommand. The result holds either the parsed command or a UsageError
// whose message is what the user sees.
std::variant<ArchiveCommand, UsageError> Parse(const std::vector<std::string_view>& arguments)
{
    return ParseArchiveCommand(arguments);
}

// Uses both spellings, "--name value" and "--name=value", and both kinds of time: a date with hour
// and minute, and a bare date.
TEST(NetworkOptionsTest, ReadsAPull)
{
    const auto parsed = Parse({"pull", "a.sqlite", "--norad", "43017", "--since=2024-03-01T10:02", "--until",
                               "2024-03-01", "--db-url", "http://127.0.0.1:8080", "--token-file", "tok"});
    // googletest evaluates the streamed message only when the assertion fails, so
    // std::get<UsageError> is reached only when the parse did return an error.
    ASSERT_TRUE(std::holds_alternative<ArchiveCommand>(parsed)) << std::get<UsageError>(parsed).message;
    const ArchiveCommand& command = std::get<ArchiveCommand>(parsed);
    EXPECT_EQ(command.action, ArchiveCommand::Action::Pull);
    EXPECT_EQ(command.archive, "a.sqlite");
    EXPECT_EQ(command.network.noradId, 43017);
    // 2024-03-01 is 19,783 days after 1970-01-01: 54 years with 13 leap days, then the 31
    // days of January and the 29 of a leap February.
    const std::int64_t march1 = 19783LL * 86400 * 1000;
    // A time of 10:02 adds 36,000 + 120 = 36,120 s, which is 36,120,000 ms after march1.
    EXPECT_EQ(command.network.since, march1 + (10 * 3600 + 2 * 60) * 1000);
    // A day taken whole: to its last millisecond.
    EXPECT_EQ(command.network.until, march1 + 86400 * 1000 - 1);
    // The address and the token file name are kept exactly as given.
    EXPECT_EQ(command.network.dbUrl, "http://127.0.0.1:8080");
    EXPECT_EQ(command.network.tokenFile, "tok");
}

// Negative degrees stand for south and west. --dry-run comes before the archive name, so options
// and the positional name may be mixed. A slash inside the callsign is accepted.
TEST(NetworkOptionsTest, ReadsAShareWithSouthernAndWesternDegrees)
{
    const auto parsed = Parse({"share", "--dry-run", "a.sqlite", "--norad", "5", "--callsign", "VK2ABC/P", "--lat",
                               "-33.8688", "--lon=-70.5", "--sids-url", "https://example.org/sids"});
    ASSERT_TRUE(std::holds_alternative<ArchiveCommand>(parsed)) << std::get<UsageError>(parsed).message;
    const ArchiveCommand& command = std::get<ArchiveCommand>(parsed);
    EXPECT_EQ(command.action, ArchiveCommand::Action::Share);
    EXPECT_EQ(command.network.callsign, "VK2ABC/P");
    // An exact comparison of doubles: the parser has to yield the same double as the literal
    // written with the same digits.
    EXPECT_EQ(command.network.latitude, -33.8688);
    EXPECT_EQ(command.network.longitude, -70.5);
    EXPECT_TRUE(command.network.dryRun);
    EXPECT_EQ(command.network.sidsUrl, "https://example.org/sids");
}

// One refused command line and the exact message the parser must give for it.
struct Refused {
    const char* name;
    std::vector<std::string_view> arguments;
    const char* message;
};

class RefusedNetworkOptionsTest : public testing::TestWithParam<Refused> {};

TEST_P(RefusedNetworkOptionsTest, SaysWhy)
{
    const auto parsed = Parse(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    // The message is compared whole, so any change to a usage message's wording needs the matching
    // row changed here.
    EXPECT_EQ(std::get<UsageError>(parsed).message, GetParam().message);
}

// Starts a share with a valid archive and NORAD ID, so the extra arguments of each row are the
// only thing that can be wrong.
std::vector<std::string_view> Share(std::vector<std::string_view> more)
{
    // The string_views point into string literals, which last for the whole program, so the
    // returned vector stays valid.
    std::vector<std::string_view> arguments{"share", "a.sqlite", "--norad", "5"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Usage, RefusedNetworkOptionsTest,
    testing::Values(
        Refused{"PullWithoutNorad", {"pull", "a.sqlite"}, "pull needs the satellite's NORAD ID: --norad ID"},
        Refused{"NoradZero", {"pull", "a.sqlite", "--norad", "0"},
                "option --norad needs the satellite's NORAD ID, a whole number from 1: 0"},
        Refused{"NoradNotANumber", {"pull", "a.sqlite", "--norad", "5x"},
                "option --norad needs the satellite's NORAD ID, a whole number from 1: 5x"},
        Refused{"UntilBeforeSince", {"pull", "a.sqlite", "--norad", "5", "--since", "2024-03-02", "--until", "2024-03-01"},
                "option --until: the end comes before --since"},
        Refused{"SinceNoTime", {"pull", "a.sqlite", "--norad", "5", "--since", "yesterday"},
                "option --since needs a UTC time: YYYY-MM-DD, YYYY-MM-DDTHH:MM, ...:SS or ...:SS.mmm: yesterday"},
        Refused{"DbUrlNotHttp", {"pull", "a.sqlite", "--norad", "5", "--db-url", "ftp://db.example"},
                "option --db-url needs an http:// or https:// address: ftp://db.example"},
        Refused{"DbUrlNoHost", {"pull", "a.sqlite", "--norad", "5", "--db-url", "https://"},
                "option --db-url needs an http:// or https:// address: https://"},
        Refused{"ShareOptionWithPull", {"pull", "a.sqlite", "--norad", "5", "--dry-run"},
                "option --dry-run is meant for share"},
        Refused{"PullOptionWithShare", Share({"--callsign", "X1Y", "--lat", "1", "--lon", "2", "--since", "2024-03-01"}),
                "option --since is meant for pull"},
        Refused{"NetworkOptionWithImport", {"import", "a.sqlite", "b.kss", "--norad", "5"},
                "option --norad is meant for pull or share"},
        Refused{"ShareWithoutPlace", Share({"--callsign", "X1Y", "--lat", "1"}),
                "share needs the station: --callsign CALL --lat DEG --lon DEG"},
        Refused{"LatitudePastThePole", Share({"--callsign", "X1Y", "--lat", "90.5", "--lon", "2"}),
                "option --lat needs the latitude in degrees, -90 to 90 (north positive): 90.5"},
        Refused{"LongitudeNotANumber", Share({"--callsign", "X1Y", "--lat", "1", "--lon", "2E"}),
                "option --lon needs the longitude in degrees, -180 to 180 (east positive): 2E"},
        Refused{"LongitudeNaN", Share({"--callsign", "X1Y", "--lat", "1", "--lon", "nan"}),
                "option --lon needs the longitude in degrees, -180 to 180 (east positive): nan"},
        Refused{"CallsignWithBlank", Share({"--callsign", "X1 Y", "--lat", "1", "--lon", "2"}),
                "option --callsign needs 1 to 32 printable characters without blanks: X1 Y"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
