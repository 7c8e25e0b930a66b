#include "command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qav1 {
namespace {

struct ParseCase {
    const char* name;
    std::vector<std::string_view> arguments;
    CommandLine::Action action;
    std::optional<std::string> output;
    std::vector<std::string> captures;
    CommandLine::Format format = CommandLine::Format::Csv;
    bool quiet = false;
    bool receptionTime = false;
};

class ParseCommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ReadsOptionsAndCaptures)
{
    const ParseCase& c = GetParam();
    const auto parsed = ParseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).message;
    const CommandLine& command = std::get<CommandLine>(parsed);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.output, c.output);
    EXPECT_EQ(command.captures, c.captures);
    EXPECT_EQ(command.format, c.format);
    EXPECT_EQ(command.quiet, c.quiet);
    EXPECT_EQ(command.receptionTime, c.receptionTime);
}

using Action = CommandLine::Action;
using Format = CommandLine::Format;

INSTANTIATE_TEST_SUITE_P(
    Valid, ParseCommandLineTest,
    testing::Values(ParseCase{"Captures", {"a.kss", "b.kss"}, Action::Decode, std::nullopt, {"a.kss", "b.kss"}},
                    ParseCase{"ShortOutput", {"-o", "x.csv", "a.kss"}, Action::Decode, "x.csv", {"a.kss"}},
                    ParseCase{"LongOutput", {"a.kss", "--output", "-"}, Action::Decode, "-", {"a.kss"}},
                    ParseCase{"OutputWithEquals", {"--output=x.csv", "a.kss"}, Action::Decode, "x.csv", {"a.kss"}},
                    ParseCase{"DashDash", {"--", "-o.kss"}, Action::Decode, std::nullopt, {"-o.kss"}},
                    ParseCase{"Help", {"--help", "a.kss"}, Action::ShowHelp, std::nullopt, {"a.kss"}},
                    ParseCase{"HelpWinsOverVersion", {"-v", "-h"}, Action::ShowHelp, std::nullopt, {}},
                    ParseCase{"Version", {"--version"}, Action::ShowVersion, std::nullopt, {}},
                    ParseCase{"OutputAttached", {"-oout.csv", "a.kss"}, Action::Decode, "out.csv", {"a.kss"}},
                    ParseCase{"StandardOutputAttached", {"-o-", "a.kss"}, Action::Decode, "-", {"a.kss"}},
                    ParseCase{"StandardInput", {"-o", "x.csv", "-"}, Action::Decode, "x.csv", {"-"}},
                    ParseCase{"StandardInputToStandardOutput", {"-o", "-", "-"}, Action::Decode, "-", {"-"}},
                    ParseCase{"DashAfterDashDash", {"-o", "x.csv", "--", "-"}, Action::Decode, "x.csv", {"-"}},
                    ParseCase{"Quiet", {"-q", "a.kss"}, Action::Decode, std::nullopt, {"a.kss"}, Format::Csv, true},
                    ParseCase{"QuietLong", {"a.kss", "--quiet"}, Action::Decode, std::nullopt, {"a.kss"}, Format::Csv, true},
                    ParseCase{"FormatJsonLines", {"--format", "jsonl", "a.kss"}, Action::Decode, std::nullopt, {"a.kss"},
                              Format::JsonLines},
                    ParseCase{"FormatWithEquals", {"--format=jsonl", "a.kss"}, Action::Decode, std::nullopt, {"a.kss"},
                              Format::JsonLines},
                    ParseCase{"FormatCsv", {"--format=csv", "a.kss"}, Action::Decode, std::nullopt, {"a.kss"}},
                    ParseCase{"FormatInflux", {"--format", "influx", "a.kss"}, Action::Decode, std::nullopt, {"a.kss"},
                              Format::Influx},
                    ParseCase{"ReceptionTime", {"a.kss", "--reception-time"}, Action::Decode, std::nullopt, {"a.kss"},
                              Format::Csv, false, true},
                    ParseCase{"ReceptionTimeWithJsonLines", {"--reception-time", "--format=jsonl", "-q", "a.kss"},
                              Action::Decode, std::nullopt, {"a.kss"}, Format::JsonLines, true, true},
                    ParseCase{"ListEntries", {"--list-entries"}, Action::ListEntries, std::nullopt, {}},
                    ParseCase{"HelpWinsOverList", {"--list-entries", "--help"}, Action::ShowHelp, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    std::vector<std::string_view> arguments;
};

class UsageErrorTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, IsRefused)
{
    const auto parsed = ParseCommandLine(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_FALSE(std::get<UsageError>(parsed).message.empty());
}

INSTANTIATE_TEST_SUITE_P(Invalid, UsageErrorTest,
                         testing::Values(UsageCase{"NoCapture", {}}, UsageCase{"OnlyOutput", {"-o", "x.csv"}},
                                         UsageCase{"OutputWithoutFile", {"a.kss", "--output"}},
                                         UsageCase{"EmptyOutput", {"--output=", "a.kss"}},
                                         UsageCase{"OutputTwice", {"-o", "x", "-o", "y", "a.kss"}},
                                         UsageCase{"OutputForTwoCaptures", {"-o", "x.csv", "a.kss", "b.kss"}},
                                         UsageCase{"UnknownOption", {"--frobnicate", "a.kss"}},
                                         UsageCase{"StandardInputWithoutOutput", {"-"}},
                                         UsageCase{"StandardInputAmongOthers", {"a.kss", "-"}},
                                         UsageCase{"UnknownFormat", {"--format", "xml", "a.kss"}},
                                         UsageCase{"FormatWithoutValue", {"a.kss", "--format"}},
                                         UsageCase{"EmptyFormat", {"--format=", "a.kss"}},
                                         UsageCase{"OutputNameRunOn", {"--outputx.csv", "a.kss"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FollowCase {
    const char* name;
    std::vector<std::string_view> arguments;
    bool follow;
    std::optional<double> idleExitSeconds;
};

class FollowOptionTest : public testing::TestWithParam<FollowCase> {};

TEST_P(FollowOptionTest, ReadsFollowAndIdleExit)
{
    const FollowCase& c = GetParam();
    const auto parsed = ParseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).message;
    const CommandLine& command = std::get<CommandLine>(parsed);
    EXPECT_EQ(command.follow, c.follow);
    EXPECT_EQ(command.idleExitSeconds, c.idleExitSeconds);
    EXPECT_EQ(command.captures, std::vector<std::string>{"a.kss"});
}

INSTANTIATE_TEST_SUITE_P(
    Follow, FollowOptionTest,
    testing::Values(FollowCase{"NotAsked", {"a.kss"}, false, std::nullopt},
                    FollowCase{"Long", {"--follow", "-o", "-", "a.kss"}, true, std::nullopt},
                    FollowCase{"Short", {"-f", "-o", "x.csv", "a.kss"}, true, std::nullopt},
                    FollowCase{"IdleExit", {"-f", "--idle-exit", "30", "-o", "-", "a.kss"}, true, 30.0},
                    FollowCase{"IdleExitEquals", {"-f", "--idle-exit=0.5", "-o", "-", "a.kss"}, true, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    InvalidFollow, UsageErrorTest,
    testing::Values(UsageCase{"FollowWithoutOutput", {"--follow", "a.kss"}},
                    UsageCase{"FollowTwoCaptures", {"-f", "-o", "-", "a.kss", "b.kss"}},
                    UsageCase{"FollowStandardInput", {"-f", "-o", "x.csv", "-"}},
                    UsageCase{"IdleExitWithoutFollow", {"--idle-exit", "5", "-o", "-", "a.kss"}},
                    UsageCase{"IdleExitWithoutSeconds", {"-f", "-o", "-", "a.kss", "--idle-exit"}},
                    UsageCase{"IdleExitNotANumber", {"-f", "--idle-exit", "soon", "-o", "-", "a.kss"}},
                    UsageCase{"IdleExitZero", {"-f", "--idle-exit=0", "-o", "-", "a.kss"}},
                    UsageCase{"IdleExitNegative", {"-f", "--idle-exit=-3", "-o", "-", "a.kss"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ConnectCase {
    const char* name;
    std::vector<std::string_view> arguments;
    LinkAddress address;
    std::optional<std::string> record;
    bool once;
    std::optional<double> idleExitSeconds;
    bool noStamp = false;
};

void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

class ConnectOptionTest : public testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectOptionTest, ReadsTheLinksOptions)
{
    const ConnectCase& c = GetParam();
    const auto parsed = ParseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).message;
    const CommandLine& command = std::get<CommandLine>(parsed);
    EXPECT_EQ(command.connect, c.address);
    EXPECT_EQ(command.record, c.record);
    EXPECT_EQ(command.once, c.once);
    EXPECT_EQ(command.idleExitSeconds, c.idleExitSeconds);
    EXPECT_EQ(command.noStamp, c.noStamp);
    EXPECT_TRUE(command.captures.empty());
    EXPECT_FALSE(command.follow);
}

INSTANTIATE_TEST_SUITE_P(
    Connect, ConnectOptionTest,
    testing::Values(ConnectCase{"Plain", {"--connect", "127.0.0.1:8001", "-o", "-"}, {"127.0.0.1", 8001}, std::nullopt,
                                false, std::nullopt},
                    ConnectCase{"Equals", {"--connect=tnc:8100", "-o", "x.csv"}, {"tnc", 8100}, std::nullopt, false,
                                std::nullopt},
                    ConnectCase{"Everything",
                                {"--connect", "[::1]:8001", "--record", "pass.kss", "--once", "--idle-exit", "600",
                                 "-o", "pass.lp", "--format", "influx"},
                                {"::1", 8001},
                                "pass.kss",
                                true,
                                600.0},
                    ConnectCase{"RecordEquals", {"--record=a b.kss", "--connect", "h:1", "-o", "-"}, {"h", 1}, "a b.kss",
                                false, std::nullopt},
                    // A path is a serial device, at 9600 baud unless --baud says otherwise,
                    // given before or after it.
                    ConnectCase{"SerialDevice",
                                {"--connect", "/dev/ttyUSB0", "-o", "-"},
                                {.host = {}, .port = 0, .device = "/dev/ttyUSB0", .baud = 9600},
                                std::nullopt,
                                false,
                                std::nullopt},
                    ConnectCase{"SerialDeviceWithBaud",
                                {"--baud", "115200", "--connect", "/tmp/kisstnc", "--record", "r.kss", "--no-stamp",
                                 "-o", "-"},
                                {.host = {}, .port = 0, .device = "/tmp/kisstnc", .baud = 115200},
                                "r.kss",
                                false,
                                std::nullopt,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    InvalidConnect, UsageErrorTest,
    testing::Values(UsageCase{"ConnectWithoutOutput", {"--connect", "h:1"}},
                    UsageCase{"ConnectWithACapture", {"--connect", "h:1", "-o", "-", "a.kss"}},
                    UsageCase{"ConnectAndFollow", {"--connect", "h:1", "-f", "-o", "-"}},
                    UsageCase{"ConnectWithLimits", {"--connect", "h:1", "-o", "-", "--limits", "l.csv"}},
                    UsageCase{"ConnectWithoutPort", {"--connect", "h", "-o", "-"}},
                    UsageCase{"ConnectTwice", {"--connect", "h:1", "--connect", "h:2", "-o", "-"}},
                    UsageCase{"ConnectWithoutValue", {"-o", "-", "--connect"}},
                    UsageCase{"RecordWithoutConnect", {"--record", "r.kss", "-o", "-", "a.kss"}},
                    UsageCase{"RecordTwice", {"--connect", "h:1", "--record", "a", "--record", "b", "-o", "-"}},
                    UsageCase{"OnceWithoutConnect", {"--once", "a.kss"}},
                    UsageCase{"AppendWithoutRecord", {"--connect", "h:1", "--append", "-o", "-"}},
                    UsageCase{"AppendWithoutConnect", {"--append", "-o", "x.csv", "a.kss"}},
                    UsageCase{"BaudForTcp", {"--connect", "h:1", "--baud", "9600", "-o", "-"}},
                    UsageCase{"BaudNoSerialSpeed", {"--connect", "/dev/ttyUSB0", "--baud", "31337", "-o", "-"}},
                    UsageCase{"BaudNotANumber", {"--connect", "/dev/ttyUSB0", "--baud", "fast", "-o", "-"}},
                    UsageCase{"BaudWithoutConnect", {"--baud", "9600", "a.kss"}},
                    UsageCase{"NoStampWithoutRecord", {"--connect", "h:1", "--no-stamp", "-o", "-"}},
                    UsageCase{"NoStampWithoutConnect", {"--no-stamp", "a.kss"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppendOptionTest, ContinuesTheRecordingOnlyWhenAsked)
{
    for (const bool append : {false, true}) {
        std::vector<std::string_view> arguments{"--connect", "h:1", "--record", "r.kss", "-o", "-"};
        if (append) arguments.insert(arguments.begin() + 2, "--append");
        const auto parsed = ParseCommandLine(arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<CommandLine>(parsed).append, append);
        EXPECT_EQ(std::get<CommandLine>(parsed).record, "r.kss");
    }
}

TEST(ThreadsOptionTest, ReadsAWholeNumberOfThreads)
{
    struct Case {
        std::vector<std::string_view> arguments;
        int threads;
    };
    for (const Case& c : {Case{{"a.kss"}, 0}, Case{{"--threads", "1", "a.kss"}, 1}, Case{{"--threads=3", "a.kss"}, 3},
                          Case{{"a.kss", "--threads", "64"}, 64}}) {
        const auto parsed = ParseCommandLine(c.arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<CommandLine>(parsed).renderThreads, c.threads);
        EXPECT_EQ(std::get<CommandLine>(parsed).captures, std::vector<std::string>{"a.kss"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    InvalidThreads, UsageErrorTest,
    testing::Values(UsageCase{"ThreadsZero", {"--threads", "0", "a.kss"}},
                    UsageCase{"ThreadsTooMany", {"--threads=65", "a.kss"}},
                    UsageCase{"ThreadsNotANumber", {"--threads", "two", "a.kss"}},
                    UsageCase{"ThreadsPartlyANumber", {"--threads=2x", "a.kss"}},
                    UsageCase{"ThreadsWithoutValue", {"a.kss", "--threads"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LimitsOptionTest, ReadsTheLimitsFileAndFailOnLimits)
{
    struct Case {
        std::vector<std::string_view> arguments;
        std::optional<std::string> limitsPath;
        bool failOnLimits;
    };
    for (const Case& c : {Case{{"a.kss"}, std::nullopt, false}, Case{{"--limits", "l.csv", "a.kss"}, "l.csv", false},
                          Case{{"a.kss", "--limits=-x.csv"}, "-x.csv", false},
                          Case{{"--fail-on-limits", "a.kss", "--limits", "l.csv"}, "l.csv", true}}) {
        const auto parsed = ParseCommandLine(c.arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<CommandLine>(parsed).limitsPath, c.limitsPath);
        EXPECT_EQ(std::get<CommandLine>(parsed).failOnLimits, c.failOnLimits);
        EXPECT_EQ(std::get<CommandLine>(parsed).captures, std::vector<std::string>{"a.kss"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    InvalidLimits, UsageErrorTest,
    testing::Values(UsageCase{"LimitsWithoutFile", {"a.kss", "--limits"}},
                    UsageCase{"LimitsEmpty", {"--limits=", "a.kss"}},
                    UsageCase{"LimitsTwice", {"--limits", "a.csv", "--limits", "b.csv", "a.kss"}},
                    UsageCase{"FailOnLimitsWithoutLimits", {"--fail-on-limits", "a.kss"}},
                    UsageCase{"LimitsNameRunOn", {"--limitsl.csv", "a.kss"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1

namespace qav1 {
namespace {

struct InfluxCase {
    const char* name;
    std::vector<std::string_view> arguments;
    std::optional<std::string> queue;
    std::optional<std::uint64_t> queueMiB;
    std::optional<double> waitSeconds;
    std::optional<std::string> station;
};

void PrintTo(const InfluxCase& c, std::ostream* os) { *os << c.name; }

class InfluxOptionTest : public testing::TestWithParam<InfluxCase> {};

// --influx-url takes the export's place: the format is line protocol, no --output.
TEST_P(InfluxOptionTest, ReadsTheWritersOptions)
{
    const InfluxCase& c = GetParam();
    const auto parsed = ParseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).message;
    const CommandLine& command = std::get<CommandLine>(parsed);
    EXPECT_EQ(command.influxUrl, "http://h:8086/write?db=x");
    EXPECT_EQ(command.format, CommandLine::Format::Influx);
    EXPECT_EQ(command.influxQueue, c.queue);
    EXPECT_EQ(command.influxQueueMiB, c.queueMiB);
    EXPECT_EQ(command.influxWaitSeconds, c.waitSeconds);
    EXPECT_EQ(command.station, c.station);
    EXPECT_FALSE(command.output);
}

INSTANTIATE_TEST_SUITE_P(
    Influx, InfluxOptionTest,
    testing::Values(InfluxCase{"Capture", {"--influx-url", "http://h:8086/write?db=x", "a.kss"}, {}, {}, {}, {}},
                    InfluxCase{"Everything",
                               {"--influx-url=http://h:8086/write?db=x", "--influx-queue", "q", "--influx-queue-limit",
                                "16", "--influx-wait", "2.5", "--station", "DL1ABC-7", "--format", "influx", "a.kss"},
                               "q",
                               16,
                               2.5,
                               "DL1ABC-7"},
                    InfluxCase{"Follow", {"-f", "--influx-url", "http://h:8086/write?db=x", "a.kss"}, {}, {}, {}, {}},
                    InfluxCase{"ConnectWithRecording",
                               {"--connect", "h:1", "--record", "r.kss", "--influx-url", "http://h:8086/write?db=x"},
                               {}, {}, {}, {}},
                    InfluxCase{"ConnectWithQueue",
                               {"--connect", "h:1", "--influx-queue", "q", "--influx-url", "http://h:8086/write?db=x"},
                               "q", {}, {}, {}},
                    InfluxCase{"StandardInputWithQueue",
                               {"--influx-queue", "q", "--influx-url", "http://h:8086/write?db=x", "-"}, "q", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    InvalidInflux, UsageErrorTest,
    testing::Values(UsageCase{"InfluxWithOutput", {"--influx-url", "http://h/write?db=x", "-o", "x.lp", "a.kss"}},
                    UsageCase{"InfluxWithJsonLines", {"--influx-url", "http://h/write?db=x", "--format", "jsonl", "a.kss"}},
                    UsageCase{"InfluxWithCsv", {"--format", "csv", "--influx-url", "http://h/write?db=x", "a.kss"}},
                    UsageCase{"InfluxTwice", {"--influx-url", "http://h/write?db=x", "--influx-url", "http://h/write?db=y", "a.kss"}},
                    UsageCase{"ConnectWithoutQueue", {"--connect", "h:1", "--influx-url", "http://h/write?db=x"}},
                    UsageCase{"StandardInputWithoutQueue", {"--influx-url", "http://h/write?db=x", "-"}},
                    UsageCase{"QueueWithoutInflux", {"--influx-queue", "q", "a.kss"}},
                    UsageCase{"TokenFileWithoutInflux", {"--influx-token-file", "t", "a.kss"}},
                    UsageCase{"QueueLimitWithoutInflux", {"--influx-queue-limit", "1", "a.kss"}},
                    UsageCase{"WaitWithoutInflux", {"--influx-wait", "1", "a.kss"}},
                    UsageCase{"QueueLimitZero", {"--influx-url", "http://h/write?db=x", "--influx-queue-limit", "0", "a.kss"}},
                    UsageCase{"QueueLimitNotANumber", {"--influx-url", "http://h/write?db=x", "--influx-queue-limit", "1G", "a.kss"}},
                    UsageCase{"QueueLimitBeyondATebibyte",
                              {"--influx-url", "http://h/write?db=x", "--influx-queue-limit", "1048577", "a.kss"}},
                    UsageCase{"WaitZero", {"--influx-url", "http://h/write?db=x", "--influx-wait", "0", "a.kss"}},
                    UsageCase{"StationWithASpace", {"--station", "DL1 ABC", "a.kss"}},
                    UsageCase{"StationWithAComma", {"--station", "A,B", "a.kss"}},
                    UsageCase{"StationEmpty", {"--station=", "a.kss"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
