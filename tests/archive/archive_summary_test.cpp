// What `qav1-archive info` says of an archive: counts, sources, and per reset count the
// first and last times and the gaps of more than ten minutes.
#include "archive_summary.h"

#include "archive_import.h"
#include "archive_info_text.h"
#include "archive_test_support.h"

#include <gtest/gtest.h>

namespace qav1 {
namespace {

using namespace testsupport;

// pass.kss has no timestamp frame, so none of its receptions carries a time. Reset 3's reception
// times therefore come only from frames.txt.
TEST(ArchiveSummaryTest, CountsSourcesTimesAndGapsPerReset)
{
    ScratchFolder folder;
    // Reset 3 at 1,000,000 s (1970-01-12T13:46:40Z) and on: 600 s apart is no gap yet,
    // 601 s is one. Reset 5 has one beacon.
    const auto one = TaggedBeacon(3, 1'000'000, 1);
    const auto two = TaggedBeacon(3, 1'000'600, 2);
    const auto three = TaggedBeacon(3, 1'001'201, 3);
    const auto four = TaggedBeacon(3, 1'001'300, 4);
    const auto five = TaggedBeacon(5, 2'000'000, 5);
    folder.Write("pass.kss", CaptureOf({one, two, one, three, four, five}));
    // The lines are out of time order: four's 07:00:00 follows two's 07:38:56. So the first and
    // last received times must come from the times themselves, not from line order.
    folder.Write("frames.txt", SatnogsLine("2023-05-03 07:38:56", two) + SatnogsLine("2023-05-03 07:00:00", four));
    auto archive = OpenArchive(folder.Path("passes.sqlite"), ArchiveFile::Use::Write);
    ASSERT_TRUE(archive);
    ImportSource(*archive, folder.Path("pass.kss"));
    ImportSource(*archive, folder.Path("frames.txt"));

    const ArchiveSummary summary = ReadArchiveSummary(*archive);
    // There are five distinct beacons; frames.txt adds receptions of two and four but no new
    // beacon.
    EXPECT_EQ(summary.beacons, 5U);
    EXPECT_EQ(summary.receptions, 7U);  // the repeated beacon is one reception of pass.kss
    ASSERT_EQ(summary.sources.size(), 2U);
    EXPECT_EQ(summary.sources[0].name, "pass.kss");
    EXPECT_EQ(summary.sources[0].kind, "KISS capture");
    EXPECT_EQ(summary.sources[0].beacons, 5U);
    EXPECT_EQ(summary.sources[0].receptions, 5U);
    EXPECT_EQ(summary.sources[1].name, "frames.txt");
    // frames.txt counts both beacons it holds, though pass.kss had already stored them.
    EXPECT_EQ(summary.sources[1].beacons, 2U);
    // There is one entry per reset count, here 3 and then 5.
    ASSERT_EQ(summary.resets.size(), 2U);
    const ArchiveSummary::Reset& three_ = summary.resets[0];
    EXPECT_EQ(three_.resetCount, 3);
    EXPECT_EQ(three_.beacons, 4U);
    EXPECT_EQ(three_.firstSatelliteTime, 1'000'000);
    EXPECT_EQ(three_.lastSatelliteTime, 1'001'300);
    EXPECT_EQ(three_.firstReceived, "2023-05-03T07:00:00.000Z");
    EXPECT_EQ(three_.lastReceived, "2023-05-03T07:38:56.000Z");
    // Consecutive satellite times differ by 600, 601 and 99 s. Only 601 s exceeds ten minutes, so
    // the one gap runs from two's time to three's.
    ASSERT_EQ(three_.gaps.size(), 1U);
    EXPECT_EQ(three_.gaps[0].from, 1'000'600);
    EXPECT_EQ(three_.gaps[0].to, 1'001'201);
    EXPECT_EQ(summary.resets[1].resetCount, 5);
    // Reset 5's only beacon came from pass.kss, which has no times. One beacon also leaves no step
    // between times for a gap.
    EXPECT_EQ(summary.resets[1].firstReceived, std::nullopt);
    EXPECT_TRUE(summary.resets[1].gaps.empty());

    // 1,000,600 s is day 11 and 50,200 s: 13:56:40; 1,001,201 s is 14:06:41.
    const std::string text = ArchiveInfoText("passes.sqlite", summary);
    EXPECT_NE(text.find("passes.sqlite: 5 beacons, 7 receptions, 2 sources\n"), std::string::npos) << text;
    // 1,001,300 s is 1,300 s after 13:46:40, so the range ends at 14:08:20. A count of 1 takes the
    // singular, as in "1 gap".
    EXPECT_NE(text.find("\nResetCount 3: 4 beacons, satellite time 1970-01-12T13:46:40Z to 1970-01-12T14:08:20Z, "
                        "received 2023-05-03T07:00:00.000Z to 2023-05-03T07:38:56.000Z, 1 gap\n"
                        "  gap of 0:10:01 from 1970-01-12T13:56:40Z to 1970-01-12T14:06:41Z\n"),
              std::string::npos)
        << text;
    // 2,000,000 s is 23 days (1,987,200 s) and 12,800 s, so 1970-01-24T03:33:20Z. With no received
    // times the line says "no reception times" instead of a range.
    EXPECT_NE(text.find("\nResetCount 5: 1 beacon, satellite time 1970-01-24T03:33:20Z to 1970-01-24T03:33:20Z, "
                        "no reception times, 0 gaps\n"),
              std::string::npos)
        << text;
}

// A source's name can hold anything a file name can: a line end or an escape sequence is
// quoted, as every name the commands print is, so that it can neither break the line nor
// drive the terminal.
TEST(ArchiveSummaryTest, SourceNamesWithControlCharactersAreQuoted)
{
    // The summary is filled by hand, so only the text is tested and no archive is read.
    ArchiveSummary summary;
    summary.beacons = 1;
    summary.receptions = 1;
    summary.sources.push_back({.name = "new\nline;\x1b[31mred.txt",
                               .otherNames = {},
                               .kind = "SatNOGS frame export",
                               .firstImported = "2023-05-03T07:38:56.000Z",
                               .receptions = 1,
                               .beacons = 1});
    // Each control character is written in shell ANSI-C quoting, $'\n' and $'\033', between
    // single-quoted runs of plain text. With otherNames empty, no "also imported as" line follows.
    EXPECT_EQ(ArchiveInfoText("passes.sqlite", summary),
              "passes.sqlite: 1 beacon, 1 reception, 1 source\n"
              "source 'new'$'\\n''line;'$'\\033''[31mred.txt': SatNOGS frame export, 1 beacon in 1 reception, "
              "first imported 2023-05-03T07:38:56.000Z\n");
}

// pass.kss and copy.kss hold the same bytes for the same station, so they are one source under two
// names with one reception. frames.txt is a second source whose reception has no station.
TEST(ArchiveSummaryTest, NamesOfOneSourceAndReceptionsPerStation)
{
    ScratchFolder folder;
    const auto one = TaggedBeacon(3, 1'000'000, 1);
    folder.Write("pass.kss", CaptureOf({one}));
    folder.Write("copy.kss", CaptureOf({one}));
    folder.Write("frames.txt", SatnogsLine("2023-05-03 07:38:56", one));
    auto archive = OpenArchive(folder.Path("passes.sqlite"), ArchiveFile::Use::Write);
    ASSERT_TRUE(archive);
    ImportSource(*archive, folder.Path("pass.kss"), {}, "DL1ABC");
    ImportSource(*archive, folder.Path("copy.kss"), {}, "DL1ABC");
    ImportSource(*archive, folder.Path("frames.txt"));

    const std::string text = ArchiveInfoText("passes.sqlite", ReadArchiveSummary(*archive));
    EXPECT_NE(text.find("passes.sqlite: 1 beacon, 2 receptions, 2 sources\n"), std::string::npos) << text;
    // A source's further name is printed on an indented line under it, before the next source's
    // line.
    EXPECT_NE(text.find("\n  also imported as copy.kss\nsource frames.txt: SatNOGS frame export, 1 beacon in 1 "
                        "reception, first imported "),
              std::string::npos)
        << text;
    // Receptions without a station are counted under "no known station".
    EXPECT_NE(text.find("\nstation DL1ABC: 1 reception of 1 beacon\nno known station: 1 reception of 1 beacon\n"),
              std::string::npos)
        << text;
}

TEST(ArchiveSummaryTest, DurationsInHoursAndDays)
{
    // Minutes and seconds are zero-padded; hours are not. From 86,400 s on, whole days are split
    // off as "N d", e.g. 90,061 = 86,400 + 3,661 s, giving 1 d 1:01:01.
    EXPECT_EQ(DurationText(0), "0:00:00");
    EXPECT_EQ(DurationText(601), "0:10:01");
    EXPECT_EQ(DurationText(86'399), "23:59:59");
    EXPECT_EQ(DurationText(86'400), "1 d 0:00:00");
    EXPECT_EQ(DurationText(90'061), "1 d 1:01:01");
}

}  // namespace
}  // namespace qav1
