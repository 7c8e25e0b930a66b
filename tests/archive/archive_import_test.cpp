// Importing sources: each beacon once whatever the source and however often it comes, a
// reception per (beacon, source, time), the order of the archive, and the entry columns.
#include "archive_import.h"

#include "archive_reader.h"
#include "archive_summary.h"
#include "archive_test_support.h"
#include "capture_generator.h"
#include "pg_test_server.h"
#include "utc_time.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <cmath>
#include <vector>
#include <limits>

namespace qav1 {
namespace {

using namespace testsupport;

struct Counts {
    std::uint64_t frames;
    std::uint64_t beacons;
    std::uint64_t newBeacons;
    std::uint64_t newReceptions;
    std::uint64_t linesNotUnderstood;
};

void ExpectCounts(const ImportReport& report, const Counts& expected)
{
    EXPECT_EQ(report.outcome, ImportReport::Outcome::Imported) << report.reason;
    EXPECT_EQ(report.frames, expected.frames);
    EXPECT_EQ(report.beacons, expected.beacons);
    EXPECT_EQ(report.newBeacons, expected.newBeacons);
    EXPECT_EQ(report.AlreadyThere(), expected.beacons - expected.newBeacons);
    EXPECT_EQ(report.newReceptions, expected.newReceptions);
    EXPECT_EQ(report.linesNotUnderstood, expected.linesNotUnderstood);
}

class ArchiveImportBase : public testing::Test {
protected:
    ImportReport Import(const std::string& source)
    {
        if (!archive_) archive_ = OpenArchive(Archive(), ArchiveFile::Use::Write);
        return ImportSource(*archive_, folder_.Path(source));
    }
    std::string Archive() const { return archivePath_; }
    std::int64_t Query(const std::string& sql) const { return QueryInt(Archive(), sql); }

    ScratchFolder folder_;
    std::string archivePath_ = folder_.Path("passes.sqlite");
    std::unique_ptr<ArchiveFile> archive_;
};

// Each case runs on an SQLite file and on a PostgreSQL database.
class ArchiveImportTest : public ArchiveImportBase, public testing::WithParamInterface<ArchiveDatabase> {
protected:
    void SetUp() override { QAV1_ARCHIVE_FOR(GetParam(), folder_.Path("passes.sqlite"), archivePath_); }
};

// An import killed half way (SIGKILL, in a child process) keeps nothing of its source: the
// next user finds the archive as it was, whichever database holds it.
TEST_P(ArchiveImportTest, AKilledImportKeepsNothingOfItsSource)
{
    folder_.Write("first.kss", CaptureOf({TaggedBeacon(7, 1000, 1)}));
    ASSERT_EQ(Import("first.kss").outcome, ImportReport::Outcome::Imported);
    archive_.reset();
    folder_.Write("long.kss", SampleCapture(3000, 11));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto archive = OpenArchive(Archive(), ArchiveFile::Use::Write);
        int steps = 0;
        const ImportHooks hooks{.keepGoing =
                                    [&steps] {
                                        if (++steps == 4000) ::kill(::getpid(), SIGKILL);
                                        return true;
                                    },
                                .progress = {}};
        ImportSource(*archive, folder_.Path("long.kss"), hooks);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the import was not killed: " << status;
    EXPECT_EQ(TagsInArchiveOrder(Archive()), std::vector<int>{1});
    EXPECT_EQ(Query("SELECT count(*) FROM sources"), 1);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions"), 1);
    EXPECT_EQ(Query("SELECT count(*) FROM frames"), 1);
    // And the same source imported again afterwards is whole.
    EXPECT_EQ(Import("long.kss").outcome, ImportReport::Outcome::Imported);
    EXPECT_GT(Query("SELECT count(*) FROM records"), 1);
}

// Three stations import at once, each into its own connection: their own passes (which
// overlap) and one recording they all have, each twice. Every beacon is stored once and
// every (beacon, source, station) reception once; no import fails or waits forever.
TEST_P(ArchiveImportTest, ThreeStationsImportingAtOnceStoreEachBeaconAndReceptionOnce)
{
    // Beacons 0..199; station s heard 50s..50s+99, and all three have the recording of 0..49.
    std::vector<BeaconFrameBuilder> beacons;
    for (int i = 0; i < 200; ++i) beacons.push_back(TaggedBeacon(7, 1000 + 30 * i, static_cast<std::uint8_t>(i)));
    const auto slice = [&](int from, int count) {
        return std::vector<BeaconFrameBuilder>(beacons.begin() + from, beacons.begin() + from + count);
    };
    for (int s = 0; s < 3; ++s) folder_.Write("own" + std::to_string(s) + ".kss", CaptureOf(slice(50 * s, 100)));
    folder_.Write("common.kss", CaptureOf(slice(0, 50)));
    {
        // The schema is made once, before the race.
        auto archive = OpenArchive(Archive(), ArchiveFile::Use::Write);
        ArchiveTransaction(*archive, ArchiveTransaction::Kind::Write).Commit();
    }
    std::vector<std::vector<ImportReport>> reports(3);
    std::vector<std::thread> stations;
    for (int s = 0; s < 3; ++s) {
        stations.emplace_back([&, s] {
            auto opened = ArchiveFile::Open(Archive(), ArchiveFile::Use::Write);
            if (std::holds_alternative<ArchiveRefusal>(opened)) return;
            ArchiveFile& archive = *std::get<std::unique_ptr<ArchiveFile>>(opened);
            const std::string station = "STATION" + std::to_string(s);
            for (const std::string& source : {"own" + std::to_string(s) + ".kss", std::string("common.kss")}) {
                for (int time = 0; time < 2; ++time) {
                    reports[static_cast<std::size_t>(s)].push_back(
                        ImportSource(archive, folder_.Path(source), {}, station));
                }
            }
        });
    }
    for (std::thread& station : stations) station.join();
    std::uint64_t newBeacons = 0;
    std::uint64_t newReceptions = 0;
    for (const std::vector<ImportReport>& station : reports) {
        ASSERT_EQ(station.size(), 4U);
        for (const ImportReport& report : station) {
            EXPECT_EQ(report.outcome, ImportReport::Outcome::Imported) << report.reason;
            newBeacons += report.newBeacons;
            newReceptions += report.newReceptions;
        }
    }
    EXPECT_EQ(Query("SELECT count(*) FROM records"), 200);
    EXPECT_EQ(Query("SELECT count(*) FROM frames"), 200);
    // Each station: its own 100 and the common 50.
    EXPECT_EQ(Query("SELECT count(*) FROM receptions"), 3 * 150);
    EXPECT_EQ(Query("SELECT count(*) FROM sources"), 4);
    EXPECT_EQ(Query("SELECT count(DISTINCT station) FROM receptions"), 3);
    // The reports agree with what is stored: no beacon or reception was counted twice.
    EXPECT_EQ(newBeacons, 200U);
    EXPECT_EQ(newReceptions, 3U * 150U);
    std::vector<int> tags(200);
    for (int i = 0; i < 200; ++i) tags[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(TagsInArchiveOrder(Archive()), tags);
}

// A station and a file name that look like SQL are stored and read back as they are: every
// value goes to the database as a bound parameter.
TEST_P(ArchiveImportTest, AStationOrSourceThatLooksLikeSqlIsStoredAsItIs)
{
    const std::string station = "x'); DROP TABLE records; --";
    const std::string name = "pass\"; DROP TABLE sources; --.kss";
    folder_.Write(name, CaptureOf({TaggedBeacon(7, 1000, 1), TaggedBeacon(7, 1030, 2)}));
    archive_ = OpenArchive(Archive(), ArchiveFile::Use::Write);
    ASSERT_EQ(ImportSource(*archive_, folder_.Path(name), {}, station).outcome, ImportReport::Outcome::Imported);
    const ArchiveSummary summary = ReadArchiveSummary(*archive_);
    EXPECT_EQ(summary.beacons, 2U);
    ASSERT_EQ(summary.stations.size(), 1U);
    EXPECT_EQ(summary.stations[0].name, station);
    EXPECT_EQ(summary.stations[0].receptions, 2U);
    ASSERT_EQ(summary.sources.size(), 1U);
    EXPECT_EQ(summary.sources[0].name, name);
    EXPECT_EQ(TagsInArchiveOrder(Archive()), (std::vector<int>{1, 2}));
}

// What only an SQLite file shows: its column types, its bytes.
using SqliteImportTest = ArchiveImportBase;

INSTANTIATE_TEST_SUITE_P(BothDatabases, ArchiveImportTest,
                         testing::Values(ArchiveDatabase::Sqlite, ArchiveDatabase::Postgres), DatabaseName);

TEST_P(ArchiveImportTest, EachBeaconOnceWhateverTheSourceAndHoweverOften)
{
    const auto a = TaggedBeacon(7, 1000, 1);
    const auto b = TaggedBeacon(7, 1030, 2);
    const auto c = TaggedBeacon(7, 1060, 3);
    const auto d = TaggedBeacon(7, 1090, 4);
    // The same pass saved into one capture twice over: A comes back.
    folder_.Write("pass1.kss", CaptureOf({a, b, a}));
    ExpectCounts(Import("pass1.kss"), {.frames = 3, .beacons = 3, .newBeacons = 2, .newReceptions = 2,
                                       .linesNotUnderstood = 0});

    // Again: nothing new, and not a byte of the archive changes.
    const std::string before = folder_.Read("passes.sqlite");
    ExpectCounts(Import("pass1.kss"), {.frames = 3, .beacons = 3, .newBeacons = 0, .newReceptions = 0,
                                       .linesNotUnderstood = 0});
    EXPECT_EQ(folder_.Read("passes.sqlite"), before);

    // Another capture that overlaps: B is there, C is new; both are receptions of this source.
    folder_.Write("pass2.kss", CaptureOf({b, c}));
    ExpectCounts(Import("pass2.kss"), {.frames = 2, .beacons = 2, .newBeacons = 1, .newReceptions = 2,
                                       .linesNotUnderstood = 0});

    // The network heard C and D: the lines are compared with type byte 00 in front. A line
    // of another form is counted, not read.
    folder_.Write("frames.txt", SatnogsLine("2023-05-03 07:39:26", d) + "not a frame line\r\n" +
                                    SatnogsLine("2023-05-03 07:38:56", c));
    ExpectCounts(Import("frames.txt"), {.frames = 2, .beacons = 2, .newBeacons = 1, .newReceptions = 2,
                                        .linesNotUnderstood = 1});

    EXPECT_EQ(Query("SELECT count(*) FROM records"), 4);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions"), 6);
    EXPECT_EQ(Query("SELECT count(*) FROM sources"), 3);
    EXPECT_EQ(TagsInArchiveOrder(Archive()), (std::vector<int>{1, 2, 3, 4}));
}

TEST_P(ArchiveImportTest, NonBeaconFramesAndLinesAreCountedNotImported)
{
    auto otherStation = TaggedBeacon(7, 1000, 1);
    otherStation.FirstAddress("QAV", SsidByte(2));
    const auto beacon = TaggedBeacon(7, 1000, 2);
    // A frame one byte short of a beacon.
    std::string shortLine = SatnogsLine("2023-05-03 07:38:56", beacon);
    shortLine.erase(shortLine.size() - 4, 2);
    folder_.Write("frames.txt", shortLine + SatnogsLine("2023-05-03 07:38:57", otherStation) + "\r\n" +
                                    "2023-05-03 07:38:58|A2A\r\n" + "2023-05-03 07:38:58A2A6\r\n" +
                                    "2023-02-30 07:38:58|A2A6\r\n" + SatnogsLine("2023-05-03 07:38:59", beacon));
    const ImportReport report = Import("frames.txt");
    // The empty line holds nothing; the odd hex, the missing bar and the 30th of February
    // are three lines not understood, the first of them on line 4.
    ExpectCounts(report, {.frames = 3, .beacons = 1, .newBeacons = 1, .newReceptions = 1, .linesNotUnderstood = 3});
    EXPECT_EQ(report.firstLineNotUnderstood, 4U);
}

TEST_P(ArchiveImportTest, TheTypeByteIsPartOfTheBeacon)
{
    const auto beacon = TaggedBeacon(7, 1000, 1);
    auto typeOne = beacon;
    typeOne.Type(0x01);
    folder_.Write("pass.kss", CaptureOf({typeOne}));
    folder_.Write("frames.txt", SatnogsLine("2023-05-03 07:38:56", beacon));
    ExpectCounts(Import("pass.kss"), {.frames = 1, .beacons = 1, .newBeacons = 1, .newReceptions = 1,
                                      .linesNotUnderstood = 0});
    ExpectCounts(Import("frames.txt"), {.frames = 1, .beacons = 1, .newBeacons = 1, .newReceptions = 1,
                                        .linesNotUnderstood = 0});
    folder_.Write("same.kss", CaptureOf({beacon}));
    ExpectCounts(Import("same.kss"), {.frames = 1, .beacons = 1, .newBeacons = 0, .newReceptions = 1,
                                      .linesNotUnderstood = 0});
}

TEST_P(ArchiveImportTest, ArchiveOrderIsResetThenSatelliteTimeThenFirstReceptionThenFirstImport)
{
    folder_.Write("pass.kss", CaptureOf({TaggedBeacon(5, 1000, 1), TaggedBeacon(5, 1000, 6),
                                         TaggedBeacon(5, 999, 5), TaggedBeacon(4, 5000, 4)}));
    // Newest first, as the network writes it.
    folder_.Write("frames.txt", SatnogsLine("2023-05-03 07:38:56", TaggedBeacon(5, 1000, 2)) +
                                    SatnogsLine("2023-05-03 07:38:55", TaggedBeacon(5, 1000, 3)));
    Import("pass.kss");
    Import("frames.txt");
    // Reset 4 first; in reset 5 the earlier clock; at 1000 the earlier reception (:55 before
    // :56), then those without one in the order they were first imported.
    EXPECT_EQ(TagsInArchiveOrder(Archive()), (std::vector<int>{4, 5, 3, 2, 1, 6}));

    // Beacon 6 heard by a station at 07:38:54: its first reception is now the earliest.
    const auto six = TaggedBeacon(5, 1000, 6);
    folder_.Write("data_77_2023-05-03T07-38-54_1", std::vector<std::uint8_t>(six.Content().begin() + 1, six.Content().end()));
    const ImportReport report = Import("data_77_2023-05-03T07-38-54_1");
    EXPECT_EQ(report.kind, SourceKind::SatnogsDataFile);
    ExpectCounts(report, {.frames = 1, .beacons = 1, .newBeacons = 0, .newReceptions = 1, .linesNotUnderstood = 0});
    EXPECT_EQ(TagsInArchiveOrder(Archive()), (std::vector<int>{4, 5, 6, 3, 2, 1}));

    // A later reception never moves a beacon back.
    folder_.Write("later.txt", SatnogsLine("2023-05-04 00:00:00", TaggedBeacon(5, 1000, 3)));
    Import("later.txt");
    EXPECT_EQ(TagsInArchiveOrder(Archive()), (std::vector<int>{4, 5, 6, 3, 2, 1}));
}

TEST_P(ArchiveImportTest, ReceptionsKeepEachTimeAndSource)
{
    const auto beacon = TaggedBeacon(7, 1000, 1);
    folder_.Write("a.txt", SatnogsLine("2023-05-03 07:38:57", beacon) + SatnogsLine("2023-05-03 07:38:56", beacon) +
                               SatnogsLine("2023-05-03 07:38:56", beacon));
    folder_.Write("b.txt", SatnogsLine("2023-05-03 07:38:56", beacon));
    // Two times in a: two receptions; the repeated line is one of them.
    ExpectCounts(Import("a.txt"), {.frames = 3, .beacons = 3, .newBeacons = 1, .newReceptions = 2,
                                   .linesNotUnderstood = 0});
    // Another source at a time a already has: a reception of its own.
    ExpectCounts(Import("b.txt"), {.frames = 1, .beacons = 1, .newBeacons = 0, .newReceptions = 1,
                                   .linesNotUnderstood = 0});
    EXPECT_EQ(Query("SELECT count(*) FROM receptions_utc WHERE received_utc = '2023-05-03T07:38:56.000Z'"), 2);
    EXPECT_EQ(Query("SELECT count(*) FROM records_utc WHERE first_received_utc = '2023-05-03T07:38:56.000Z'"), 1);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions JOIN source_names USING (source) WHERE name = 'a.txt' AND "
                    "station IS NULL"), 2);
}

TEST_P(ArchiveImportTest, CapturedBeaconsAreReceivedAtTheTimestampFrameBeforeThem)
{
    const auto a = TaggedBeacon(7, 1000, 1);
    const auto b = TaggedBeacon(7, 1030, 2);
    const auto c = TaggedBeacon(7, 1060, 3);
    // c0 09 00 00 01 87 e0 8c ca cd c0: 2023-05-03T07:38:56.077Z. A timestamp applies to the
    // frame right after it only: b has none. The second one, 1 s later, has a C0 byte in
    // it, escaped as DB DC.
    const std::uint64_t first = 0x0000'0187'E08C'CACD;
    const std::uint64_t second = first + 1000;  // ...CE B5
    const std::uint64_t escaped = 0x0000'0187'E08C'CAC0;  // 07:38:56.064Z
    folder_.Write("gr.kss", Join({TimestampFrame(first), a.Kiss(), b.Kiss(), TimestampFrame(second), c.Kiss(),
                                  TimestampFrame(escaped), a.Kiss()}));
    ExpectCounts(Import("gr.kss"), {.frames = 7, .beacons = 4, .newBeacons = 3, .newReceptions = 4,
                                    .linesNotUnderstood = 0});
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE received = 1683099536077"), 1);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE received = 1683099537077"), 1);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE received IS NULL"), 1);
    // a was heard at .077 and, earlier, at .064: its first reception is the earlier one.
    EXPECT_EQ(Query("SELECT count(*) FROM records_utc WHERE first_received_utc = '2023-05-03T07:38:56.064Z'"), 1);
    EXPECT_EQ(Query("SELECT count(*) FROM records WHERE first_received IS NULL"), 1);
}

TEST_F(SqliteImportTest, EntryColumnsHoldTheDecodedValuesAndNullForNoValue)
{
    auto beacon = TaggedBeacon(7, 1262347200, 1);
    beacon.S32(33, 412800)                                        // entry 2, the second clock
        .U16(45, 123)                                             // entry 6: 123 / 10
        .F32(101, std::numeric_limits<float>::quiet_NaN())        // entry 34, a float with no number
        .U16(153, 20000)                                          // entry 56: 20 V is beyond the LM20
        .Byte(195, 0b0000'0010);                                  // entries 77..84: only 78 is set
    folder_.Write("pass.kss", CaptureOf({beacon}));
    Import("pass.kss");
    EXPECT_EQ(Query("SELECT fcpu_rtc_time FROM records WHERE typeof(fcpu_rtc_time) = 'integer'"), 1262347200);
    EXPECT_EQ(Query("SELECT ptb_rtc_time FROM records"), 412800);
    EXPECT_EQ(Query("SELECT resetcount FROM records"), 7);
    EXPECT_EQ(Query("SELECT count(*) FROM records WHERE typeof(uhf_3_3v_current) = 'real' AND "
                    "uhf_3_3v_current = 12.3"),
              1);
    EXPECT_EQ(Query("SELECT count(*) FROM records WHERE uhf_rssi IS NULL AND temperature_x_56 IS NULL"), 1);
    EXPECT_EQ(Query("SELECT count(*) FROM records WHERE typeof(pim) = 'integer' AND pim = 1 AND pr = 0"), 1);
    // The clocks, the reset count and the 23 flags are INTEGER columns, the id and the
    // first reception's milliseconds too.
    EXPECT_EQ(Query("SELECT count(*) FROM pragma_table_info('records') WHERE type = 'INTEGER'"), 2 + 3 + 23);
}

TEST_F(SqliteImportTest, SourcesThatCannotBeReadChangeNothing)
{
    folder_.Write("pass.kss", CaptureOf({TaggedBeacon(7, 1000, 1)}));
    Import("pass.kss");
    const std::string before = folder_.Read("passes.sqlite");
    const ImportReport missing = Import("missing.kss");
    EXPECT_EQ(missing.outcome, ImportReport::Outcome::SourceNotRead);
    EXPECT_EQ(missing.reason, "No such file or directory");
    const ImportReport itself = Import("passes.sqlite");
    EXPECT_EQ(itself.outcome, ImportReport::Outcome::SourceNotRead);
    EXPECT_EQ(itself.reason, "an SQLite database, not a source");
    EXPECT_EQ(folder_.Read("passes.sqlite"), before);
}

TEST_P(ArchiveImportTest, ACaptureReportsItsProgressUpToItsWholeSize)
{
    const std::vector<std::uint8_t> capture = CaptureOf({TaggedBeacon(7, 1000, 1), TaggedBeacon(7, 1030, 2)});
    folder_.Write("pass.kss", capture);
    archive_ = OpenArchive(Archive(), ArchiveFile::Use::Write);
    std::vector<std::uint64_t> done;
    std::vector<std::uint64_t> totals;
    const ImportHooks hooks{.keepGoing = {}, .progress = [&](std::uint64_t bytes, std::uint64_t total) {
                                done.push_back(bytes);
                                totals.push_back(total);
                            }};
    ExpectCounts(ImportSource(*archive_, folder_.Path("pass.kss"), hooks),
                 {.frames = 2, .beacons = 2, .newBeacons = 2, .newReceptions = 2, .linesNotUnderstood = 0});
    ASSERT_FALSE(done.empty());
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), capture.size());
    EXPECT_EQ(std::count(totals.begin(), totals.end(), capture.size()), static_cast<std::ptrdiff_t>(totals.size()));
}

// Frame exports as they come from the network and from hostile hands: each line is read on
// its own, in bounded memory, whatever stands before, between or in the lines.
struct ExportLines {
    const char* name;
    std::function<std::string()> text;
    Counts counts;
    std::uint64_t firstLineNotUnderstood;  // 0: none
};

class FrameExportLinesTest : public ArchiveImportBase, public testing::WithParamInterface<ExportLines> {};

TEST_P(FrameExportLinesTest, EachLineIsReadOnItsOwn)
{
    folder_.Write("frames.txt", GetParam().text());
    const ImportReport report = Import("frames.txt");
    EXPECT_EQ(report.kind, SourceKind::SatnogsExport);
    ExpectCounts(report, GetParam().counts);
    EXPECT_EQ(report.firstLineNotUnderstood, GetParam().firstLineNotUnderstood);
}

std::string Line(const char* time, std::uint8_t tag) { return SatnogsLine(time, TaggedBeacon(7, 1000 + tag, tag)); }

INSTANTIATE_TEST_SUITE_P(
    Lines, FrameExportLinesTest,
    testing::Values(
        ExportLines{"ByteOrderMark",
                    [] { return "\xEF\xBB\xBF" + Line("2023-05-03 07:38:57", 2) + Line("2023-05-03 07:38:56", 1); },
                    {.frames = 2, .beacons = 2, .newBeacons = 2, .newReceptions = 2, .linesNotUnderstood = 0}, 0},
        ExportLines{"NulByteInALine",
                    [] {
                        return Line("2023-05-03 07:38:57", 2) + std::string("2023-05-03 07:38:56|A2\0A6\r\n", 27) +
                               Line("2023-05-03 07:38:55", 1);
                    },
                    {.frames = 2, .beacons = 2, .newBeacons = 2, .newReceptions = 2, .linesNotUnderstood = 1}, 2},
        // A line of a frame of 1025 bytes is longer than any frame line can be.
        ExportLines{"LineLongerThanAnyFrame",
                    [] {
                        return Line("2023-05-03 07:38:57", 2) + "2023-05-03 07:38:56|" + std::string(2050, 'A') +
                               "\r\n" + Line("2023-05-03 07:38:55", 1);
                    },
                    {.frames = 2, .beacons = 2, .newBeacons = 2, .newReceptions = 2, .linesNotUnderstood = 1}, 2},
        // 300 KiB in one line, across the blocks the file is read in.
        ExportLines{"LineOfManyBlocks",
                    [] { return Line("2023-05-03 07:38:57", 2) + std::string(300 * 1024, 'x') + "\n\n" + Line("2023-05-03 07:38:55", 1); },
                    {.frames = 2, .beacons = 2, .newBeacons = 2, .newReceptions = 2, .linesNotUnderstood = 1}, 2},
        // 400 lines of about 530 bytes cross several blocks; no line end after the last.
        ExportLines{"ManyLinesNoEndAfterTheLast",
                    [] {
                        std::string text;
                        for (int second = 0; second < 400; ++second) {
                            char time[24];
                            std::snprintf(time, sizeof time, "2023-05-03 07:%02d:%02d", 59 - second / 60, 59 - second % 60);
                            text += Line(time, 1);
                        }
                        text.resize(text.size() - 2);
                        return text;
                    },
                    {.frames = 400, .beacons = 400, .newBeacons = 1, .newReceptions = 400, .linesNotUnderstood = 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Record numbers are those of the archive order, from 1: numbers beyond the archive, however
// large, select nothing and never come round to small ones.
struct RecordNumbers {
    const char* name;
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> last;
    std::vector<int> tags;
};

class RecordNumbersTest : public ArchiveImportBase, public testing::WithParamInterface<RecordNumbers> {};

TEST_P(RecordNumbersTest, SelectRecordsOfTheArchiveOrder)
{
    folder_.Write("pass.kss", CaptureOf({TaggedBeacon(7, 1000, 1), TaggedBeacon(7, 1030, 2), TaggedBeacon(7, 1060, 3)}));
    Import("pass.kss");
    archive_.reset();
    auto archive = OpenArchive(Archive(), ArchiveFile::Use::Read);
    ASSERT_TRUE(archive);
    archive->BeginRead();
    ArchiveRange range;
    range.firstRecord = GetParam().first;
    range.lastRecord = GetParam().last;
    ArchiveReader reader(archive->Db(), range);
    std::vector<int> tags;
    while (reader.Next()) tags.push_back(TagOf(reader.Frame()));
    EXPECT_EQ(tags, GetParam().tags);
    archive->Rollback();
}

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kLargestSigned = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Ranges, RecordNumbersTest,
    testing::Values(RecordNumbers{"WithinTheArchive", 2, 3, {2, 3}},
                    RecordNumbers{"FirstBeyondTheArchive", 4, std::nullopt, {}},
                    RecordNumbers{"FirstAtTheLargestNumber", kLargest, kLargest, {}},
                    RecordNumbers{"FirstAtTheLargestSignedNumber", kLargestSigned, std::nullopt, {}},
                    RecordNumbers{"FirstJustBeyondTheSignedNumbers", kLargestSigned + 1, std::nullopt, {}},
                    RecordNumbers{"LastAtTheLargestNumber", 2, kLargest, {2, 3}},
                    RecordNumbers{"OnlyLastAtTheLargestNumber", std::nullopt, kLargest, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
