// qav1-archive's arguments: the commands, the export's options and ranges, and what is
// refused as wrong usage.
#include "archive_command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qav1 {
namespace {

using Action = ArchiveCommand::Action;

// One accepted command line: its test name, its arguments, and a function that sets on a default
// ArchiveCommand the fields the parse must produce.
struct Valid {
    const char* name;
    std::vector<std::string_view> arguments;
    // What the parsed command must hold; the rest keeps its default.
    std::function<void(ArchiveCommand&)> expect;
};

// On a usage error the failure is recorded with the parser's message and a default command is
// returned, so the test still runs ExpectSame and shows which fields differ.
ArchiveCommand Parsed(const std::vector<std::string_view>& arguments)
{
    const auto parsed = ParseArchiveCommand(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<ArchiveCommand>(parsed);
}

// Compares field by field, range parts included, so a failing case names the field that differs; a
// field not listed here is checked by no valid case.
void ExpectSame(const ArchiveCommand& got, const ArchiveCommand& want)
{
    EXPECT_EQ(got.action, want.action);
    EXPECT_EQ(got.archive, want.archive);
    EXPECT_EQ(got.sources, want.sources);
    EXPECT_EQ(got.copyTo, want.copyTo);
    EXPECT_EQ(got.quiet, want.quiet);
    EXPECT_EQ(got.output, want.output);
    EXPECT_EQ(got.format, want.format);
    EXPECT_EQ(got.receptionTime, want.receptionTime);
    EXPECT_EQ(got.renderThreads, want.renderThreads);
    EXPECT_EQ(got.range.firstRecord, want.range.firstRecord);
    EXPECT_EQ(got.range.lastRecord, want.range.lastRecord);
    EXPECT_EQ(got.range.receivedFrom, want.range.receivedFrom);
    EXPECT_EQ(got.range.receivedTo, want.range.receivedTo);
    EXPECT_EQ(got.range.resetCount, want.range.resetCount);
    EXPECT_EQ(got.range.satelliteFrom, want.range.satelliteFrom);
    EXPECT_EQ(got.range.satelliteTo, want.range.satelliteTo);
}

class ValidArchiveCommandTest : public testing::TestWithParam<Valid> {};

// The expected command starts as a default ArchiveCommand and only the case's lambda changes it,
// so every field the lambda leaves alone must come out of the parse at its default.
TEST_P(ValidArchiveCommandTest, ReadsTheCommand)
{
    ArchiveCommand want;
    GetParam().expect(want);
    ExpectSame(Parsed(GetParam().arguments), want);
}

// 2023-05-03T00:00:00Z and 2010-01-01T12:00:00Z.
constexpr std::int64_t kMay3 = 1683072000000;
// kMay3 counts milliseconds, as the received range does; kNewYearNoon counts seconds, as the
// satellite-time range does.
constexpr std::int64_t kNewYearNoon = 1262347200;

INSTANTIATE_TEST_SUITE_P(
    Commands, ValidArchiveCommandTest,
    testing::Values(
        Valid{"Import", {"import", "a.sqlite", "p1.kss", "frames.txt"},
              [](ArchiveCommand& c) {
                  // The comma operator chains the assignments into one statement; they run left to
                  // right.
                  c.action = Action::Import, c.archive = "a.sqlite", c.sources = {"p1.kss", "frames.txt"};
              }},
        Valid{"QuietAnywhere", {"import", "a.sqlite", "-q", "p1.kss"},
              [](ArchiveCommand& c) { c.action = Action::Import, c.archive = "a.sqlite", c.sources = {"p1.kss"}, c.quiet = true; }},
        Valid{"SourceAfterDashDash", {"import", "a.sqlite", "--", "-odd.kss"},
              [](ArchiveCommand& c) { c.action = Action::Import, c.archive = "a.sqlite", c.sources = {"-odd.kss"}; }},
        Valid{"Info", {"info", "a.sqlite"}, [](ArchiveCommand& c) { c.action = Action::Info, c.archive = "a.sqlite"; }},
        Valid{"CopyToAServer", {"copy", "a.sqlite", "postgresql://db.example/team"},
              [](ArchiveCommand& c) {
                  // A connection URL given as the second name is kept as text in copyTo; only the
                  // first name goes to archive.
                  c.action = Action::Copy, c.archive = "a.sqlite", c.copyTo = "postgresql://db.example/team";
              }},
        Valid{"HelpWithoutCommand", {"--help"}, [](ArchiveCommand& c) { c.action = Action::ShowHelp; }},
        Valid{"HelpWinsOverVersion", {"-v", "export", "-h"}, [](ArchiveCommand& c) { c.action = Action::ShowHelp; }},
        Valid{"Version", {"--version"}, [](ArchiveCommand& c) { c.action = Action::ShowVersion; }},
        Valid{"ExportOptions",
              {"export", "a.sqlite", "-o-", "--format=jsonl", "--reception-time", "--threads", "2"},
              [](ArchiveCommand& c) {
                  // "-o-" carries its value attached, so output is "-"; "--threads" takes the next
                  // argument, 2, as its value.
                  c.action = Action::Export, c.archive = "a.sqlite", c.output = "-";
                  // --reception-time takes no value: it only sets receptionTime.
                  c.format = ArchiveCommand::Format::JsonLines, c.receptionTime = true, c.renderThreads = 2;
              }},
        Valid{"Records", {"export", "a.sqlite", "--records", "10..20"},
              [](ArchiveCommand& c) {
                  // FIRST..LAST sets both ends, and both are included.
                  c.action = Action::Export, c.archive = "a.sqlite", c.range.firstRecord = 10, c.range.lastRecord = 20;
              }},
        Valid{"OneRecord", {"export", "a.sqlite", "--records=7"},
              [](ArchiveCommand& c) {
                  // A single NUMBER sets both ends to it, so 7 means records 7..7.
                  c.action = Action::Export, c.archive = "a.sqlite", c.range.firstRecord = 7, c.range.lastRecord = 7;
              }},
        // The largest record number SQLite counts to is still a record number.
        Valid{"LargestRecordNumber", {"export", "a.sqlite", "--records", "9223372036854775807.."},
              [](ArchiveCommand& c) {
                  // 2^63 − 1 is accepted as an open-ended start, while 2^64 − 1
                  // (18446744073709551615) is refused among the wrong cases.
                  c.action = Action::Export, c.archive = "a.sqlite", c.range.firstRecord = 9223372036854775807ULL;
              }},
        Valid{"RecordsFrom", {"export", "a.sqlite", "--records", "5.."},
              [](ArchiveCommand& c) { c.action = Action::Export, c.archive = "a.sqlite", c.range.firstRecord = 5; }},
        Valid{"RecordsUpTo", {"export", "a.sqlite", "--records", "..5"},
              [](ArchiveCommand& c) { c.action = Action::Export, c.archive = "a.sqlite", c.range.lastRecord = 5; }},
        // A day runs from its first to its last millisecond.
        Valid{"ReceivedOneDay", {"export", "a.sqlite", "--received", "2023-05-03"},
              [](ArchiveCommand& c) {
                  // A bare date becomes a whole day of milliseconds.
                  c.action = Action::Export, c.archive = "a.sqlite";
                  // 1,683,072,000,000 + 86,400,000 − 1 = 1,683,158,399,999, the day's last
                  // millisecond, so the end is inclusive.
                  c.range.receivedFrom = kMay3, c.range.receivedTo = kMay3 + 86'400'000 - 1;
              }},
        Valid{"ReceivedFromASecond", {"export", "a.sqlite", "--received", "2023-05-03T00:00:01Z.."},
              [](ArchiveCommand& c) {
                  // A start given to the second is exact: 00:00:01 is kMay3 + 1000 ms, and
                  // receivedTo stays unset for the open end.
                  c.action = Action::Export, c.archive = "a.sqlite", c.range.receivedFrom = kMay3 + 1000;
              }},
        // Seconds of the satellite's clock: the end's last millisecond lies in its second.
        Valid{"SatelliteTime", {"export", "a.sqlite", "--reset", "7", "--satellite-time", "2010-01-01T12:00..2010-01-01T12:01"},
              [](ArchiveCommand& c) {
                  // --satellite-time is accepted here only because --reset is given; without it
                  // the command is refused among the wrong cases.
                  c.action = Action::Export, c.archive = "a.sqlite", c.range.resetCount = 7;
                  // 12:00 starts at the noon second, and 12:01 ends at its last second, 12:01:59,
                  // which is 60 + 59 = 119 seconds after noon.
                  c.range.satelliteFrom = kNewYearNoon, c.range.satelliteTo = kNewYearNoon + 119;
              }},
        // Before 1970 the second of a millisecond is still the one it falls in.
        Valid{"SatelliteTimeBefore1970", {"export", "a.sqlite", "--reset=-1", "--satellite-time", "1969-12-31T23:59:59"},
              [](ArchiveCommand& c) {
                  // --reset=-1 shows that a negative reset count is read as a number and not taken
                  // for an option.
                  c.action = Action::Export, c.archive = "a.sqlite", c.range.resetCount = -1;
                  // 23:59:59 on 1969-12-31 is second −1; its last millisecond, −1 ms, rounds down
                  // to second −1 rather than toward zero to second 0, so both ends are −1.
                  c.range.satelliteFrom = -1, c.range.satelliteTo = -1;
              }}),
    [](const auto& info) { return std::string(info.param.name); });

// One refused command line and the exact usage message expected for it.
struct Wrong {
    const char* name;
    std::vector<std::string_view> arguments;
    const char* message;
};

class WrongArchiveCommandTest : public testing::TestWithParam<Wrong> {};

TEST_P(WrongArchiveCommandTest, IsAUsageError)
{
    const auto parsed = ParseArchiveCommand(GetParam().arguments);
    // The assertion ends the case before std::get, which would throw if the parse had produced a
    // command.
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).message, GetParam().message);
}

// Each message is compared in full. Among the cases: copy needs exactly two names and they must
// differ, and "-" is refused as an archive or a source. Export options are refused on import.
// --records is refused at 0, backwards, beyond 9223372036854775807 and with neither end given.
INSTANTIATE_TEST_SUITE_P(
    Commands, WrongArchiveCommandTest,
    testing::Values(
        Wrong{"Nothing", {}, "no command given (import, export, info, pull, share or copy)"},
        Wrong{"UnknownCommand", {"merge", "a.sqlite"},
              "unknown command merge (import, export, info, pull, share or copy)"},
        Wrong{"CopyOfOne", {"copy", "a.sqlite"}, "copy takes two archives: FROM and TO"},
        Wrong{"CopyOfThree", {"copy", "a.sqlite", "b.sqlite", "c.sqlite"}, "copy takes two archives: FROM and TO"},
        Wrong{"CopyOntoItself", {"copy", "host=db dbname=a", "host=db dbname=a"},
              "copy needs two archives; FROM and TO are one"},
        Wrong{"CopyToStandardOutput", {"copy", "a.sqlite", "-"}, "the archive is a file; \"-\" names none"},
        Wrong{"NoArchive", {"export"}, "export needs an archive"},
        Wrong{"NoSource", {"import", "a.sqlite"}, "import needs at least one source file after the archive"},
        Wrong{"StandardInputSource", {"import", "a.sqlite", "-"},
              "a source is a file: its kind is read from it before it is imported"},
        Wrong{"StandardInputArchive", {"info", "-"}, "the archive is a file; \"-\" names none"},
        Wrong{"ExportOfTwo", {"export", "a.sqlite", "b.sqlite"}, "export takes one archive, but 2 names were given"},
        Wrong{"ExportOptionOnImport", {"import", "--received=2023-05-03", "a.sqlite", "p.kss"},
              "option --received is meant for export"},
        Wrong{"SatelliteTimeWithoutReset", {"export", "a.sqlite", "--satellite-time", "2010-01-01"},
              "option --satellite-time needs --reset: the satellite's clock starts again at every reset"},
        Wrong{"RecordZero", {"export", "a.sqlite", "--records", "0..3"},
              "option --records needs record numbers from 1, as FIRST..LAST, FIRST.., ..LAST or NUMBER: 0..3"},
        Wrong{"RecordsBackwards", {"export", "a.sqlite", "--records", "3..2"},
              "option --records: the last record comes before the first: 3..2"},
        // No wrap-around: the largest unsigned number is no record 0 or 1.
        Wrong{"RecordBeyondTheNumbers", {"export", "a.sqlite", "--records", "18446744073709551615"},
              "option --records: record numbers go up to 9223372036854775807: 18446744073709551615"},
        Wrong{"LastRecordFarBeyondTheNumbers", {"export", "a.sqlite", "--records", "2..100000000000000000000"},
              "option --records: record numbers go up to 9223372036854775807: 2..100000000000000000000"},
        Wrong{"RecordsNoEnds", {"export", "a.sqlite", "--records", ".."},
              "option --records needs record numbers from 1, as FIRST..LAST, FIRST.., ..LAST or NUMBER: .."},
        Wrong{"ReceivedBackwards", {"export", "a.sqlite", "--received", "2023-05-04..2023-05-03"},
              "option --received: the end comes before the start: 2023-05-04..2023-05-03"},
        Wrong{"ResetNotANumber", {"export", "a.sqlite", "--reset", "seven"}, "option --reset needs a whole number, the ResetCount"},
        Wrong{"OutputWithoutValue", {"export", "a.sqlite", "--output"}, "option --output needs a value"},
        Wrong{"UnknownFormat", {"export", "a.sqlite", "--format", "xml"}, "unknown format xml (csv, jsonl or influx)"},
        Wrong{"UnknownOption", {"info", "a.sqlite", "--verbose"}, "unknown option --verbose"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
