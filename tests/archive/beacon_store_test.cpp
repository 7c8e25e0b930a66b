// What the store keeps of each beacon heard: sources known by their content, the station
// of each reception, reception times as integers that order as times, and a frame found
// by its digest and told apart from another frame of the same digest.
#include "beacon_store.h"

#include "archive_import.h"
#include "archive_reader.h"
#include "archive_summary.h"
#include "archive_test_support.h"
#include "content_digest.h"
#include "utc_time.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qav1 {
namespace {

using namespace testsupport;

class BeaconStoreTest : public testing::Test {
protected:
    ImportReport Import(const std::string& source, const std::optional<std::string>& station = std::nullopt)
    {
        if (!archive_) archive_ = OpenArchive(Archive(), ArchiveFile::Use::Write);
        const ImportReport report = ImportSource(*archive_, folder_.Path(source), {}, station);
        EXPECT_EQ(report.outcome, ImportReport::Outcome::Imported) << source << ": " << report.reason;
        return report;
    }
    std::string Archive() const { return folder_.Path("passes.sqlite"); }
    std::int64_t Query(const std::string& sql) const { return QueryInt(Archive(), sql); }

    ScratchFolder folder_;
    std::unique_ptr<ArchiveFile> archive_;
};

// Sources: which files are one source and which are two.
struct SourcesCase {
    const char* name;
    // Each file imported in turn: its path in the scratch folder and which content it holds.
    std::vector<std::pair<std::string, int>> files;
    std::int64_t sources;
    std::int64_t sourceNames;
    std::int64_t receptions;
    std::uint64_t lastNewReceptions;  // of the last import
};

class SourcesByContentTest : public BeaconStoreTest, public testing::WithParamInterface<SourcesCase> {};

TEST_P(SourcesByContentTest, SourcesAreTheirBytesAndNamesAreFacts)
{
    // Two passes without reception times that share beacon 2: as two stations' recordings
    // of one pass would.
    const std::vector<std::vector<std::uint8_t>> contents{
        CaptureOf({TaggedBeacon(7, 1000, 1), TaggedBeacon(7, 1030, 2)}),
        CaptureOf({TaggedBeacon(7, 1030, 2), TaggedBeacon(7, 1060, 3)}),
    };
    std::filesystem::create_directory(folder_.Path("stationA"));
    std::filesystem::create_directory(folder_.Path("stationB"));
    ImportReport last;
    for (const auto& [path, content] : GetParam().files) {
        folder_.Write(path, contents[static_cast<std::size_t>(content)]);
        last = Import(path);
    }
    EXPECT_EQ(Query("SELECT count(*) FROM sources"), GetParam().sources);
    EXPECT_EQ(Query("SELECT count(*) FROM source_names"), GetParam().sourceNames);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions"), GetParam().receptions);
    EXPECT_EQ(last.newReceptions, GetParam().lastNewReceptions);
    // Each path is kept whole, from the root.
    EXPECT_EQ(Query("SELECT count(*) FROM source_names WHERE path LIKE '/%' AND path LIKE '%/' || name"),
              GetParam().sourceNames);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SourcesByContentTest,
    testing::Values(
        // Station B's beacon 2 is a reception of its own, though A's file had the same name.
        SourcesCase{"TwoFilesOneName", {{"stationA/pass.kss", 0}, {"stationB/pass.kss", 1}}, 2, 2, 4, 2},
        SourcesCase{"OneFileTwoNames", {{"stationA/pass.kss", 0}, {"stationA/copy.kss", 0}}, 1, 2, 2, 0},
        SourcesCase{"OneFileTwoFolders", {{"stationA/pass.kss", 0}, {"stationB/pass.kss", 0}}, 1, 2, 2, 0},
        SourcesCase{"SameFileAgain", {{"stationA/pass.kss", 0}, {"stationA/pass.kss", 0}}, 1, 1, 2, 0},
        SourcesCase{"OneNameNewBytes", {{"pass.kss", 0}, {"pass.kss", 1}, {"pass.kss", 0}}, 2, 2, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BeaconStoreTest, ReceptionsCarryTheStationAsGivenAndNullWhereNoneIsKnown)
{
    const std::string hostile = "x'); DROP TABLE records; --";
    folder_.Write("pass.kss", CaptureOf({TaggedBeacon(7, 1000, 1), TaggedBeacon(7, 1030, 2)}));
    folder_.Write("frames.txt", SatnogsLine("2023-05-03 07:38:56", TaggedBeacon(7, 1000, 1)));
    EXPECT_EQ(Import("pass.kss", "DL1ABC").newReceptions, 2U);
    // The same bytes heard by another station are its receptions; the file is one source.
    EXPECT_EQ(Import("pass.kss", hostile).newReceptions, 2U);
    EXPECT_EQ(Import("pass.kss", hostile).newReceptions, 0U);
    // A SatNOGS frame export names no station.
    EXPECT_EQ(Import("frames.txt").newReceptions, 1U);

    EXPECT_EQ(Query("SELECT count(*) FROM sources"), 2);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE station = 'DL1ABC'"), 2);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE station = 'x''); DROP TABLE records; --'"), 2);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE station IS NULL"), 1);
    EXPECT_EQ(Query("SELECT count(*) FROM records"), 2);

    auto archive = OpenArchive(Archive(), ArchiveFile::Use::Read);
    const ArchiveSummary summary = ReadArchiveSummary(*archive);
    ASSERT_EQ(summary.stations.size(), 3U);
    EXPECT_EQ(summary.stations[0].name, std::optional<std::string>("DL1ABC"));
    EXPECT_EQ(summary.stations[0].receptions, 2U);
    EXPECT_EQ(summary.stations[1].name, std::optional<std::string>(hostile));
    EXPECT_EQ(summary.stations[1].beacons, 2U);
    EXPECT_EQ(summary.stations[2].name, std::nullopt);
    EXPECT_EQ(summary.stations[2].receptions, 1U);
}

// One beacon heard at a time of the row, then again at 2025-03-01T12:00:00.000Z.
struct TimeCase {
    const char* name;
    std::uint64_t ms;
    bool taken;
    std::optional<std::uint64_t> firstReceived;
    std::uint64_t inMarch2025;  // records the range --received 2025-03-01 selects
};

constexpr std::uint64_t kMarch2025 = 1740830400000;  // 2025-03-01T12:00:00.000Z

class ReceptionTimeTest : public BeaconStoreTest, public testing::WithParamInterface<TimeCase> {};

TEST_P(ReceptionTimeTest, TimesOrderAsTimesAndThoseAfter9999AreNotTaken)
{
    const auto beacon = TaggedBeacon(7, 1000, 1);
    folder_.Write("gr.kss",
                  Join({TimestampFrame(GetParam().ms), beacon.Kiss(), TimestampFrame(kMarch2025), beacon.Kiss()}));
    const ImportReport report = Import("gr.kss");
    EXPECT_EQ(report.timesNotTaken, GetParam().taken ? 0U : 1U);
    // The far-off time is not lost as a reception: the beacon was received, at no known time.
    EXPECT_EQ(report.newReceptions, 2U);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE received IS NULL"), GetParam().taken ? 0 : 1);
    // A time that is taken reads back as it was written, as an integer and as the view's text.
    if (GetParam().taken) {
        EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE received = " + std::to_string(GetParam().ms)), 1);
    }
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE received = " + std::to_string(kMarch2025)), 1);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions_utc WHERE received_utc = '2025-03-01T12:00:00.000Z'"), 1);

    auto archive = OpenArchive(Archive(), ArchiveFile::Use::Read);
    archive->BeginRead();
    ArchiveReader all(archive->Db(), {});
    ASSERT_TRUE(all.Next());
    EXPECT_EQ(all.FirstReceivedMs(), GetParam().firstReceived);
    const auto march = ReadUserTime("2025-03-01");
    ASSERT_TRUE(march);
    ArchiveRange range;
    range.receivedFrom = march->first;
    range.receivedTo = march->last;
    ArchiveReader inMarch(archive->Db(), range);
    EXPECT_EQ(inMarch.Count(), GetParam().inMarch2025);
    archive->Rollback();
}

INSTANTIATE_TEST_SUITE_P(
    Times, ReceptionTimeTest,
    testing::Values(TimeCase{"Year10000", 253402300800000, false, kMarch2025, 1},
                    TimeCase{"TwoToThe63", 9223372036854775808ULL, false, kMarch2025, 1},
                    TimeCase{"Largest", 18446744073709551615ULL, false, kMarch2025, 1},
                    TimeCase{"LastOf9999", 253402300799999, true, kMarch2025, 1},
                    TimeCase{"Earlier", 1683099536077, true, 1683099536077, 0},
                    TimeCase{"Epoch", 0, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BeaconStoreTest, TheViewsShowTimesAsText)
{
    const auto beacon = TaggedBeacon(7, 1000, 1);
    folder_.Write("gr.kss", Join({TimestampFrame(253402300799999), beacon.Kiss()}));
    Import("gr.kss");
    EXPECT_EQ(Query("SELECT count(*) FROM records_utc WHERE first_received_utc = '9999-12-31T23:59:59.999Z' "
                    "AND length(frame) = 252"),
              1);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions_utc WHERE received_utc = '9999-12-31T23:59:59.999Z'"), 1);
}

TEST_F(BeaconStoreTest, FramesThatShareADigestAreToldApartByTheirBytes)
{
    const auto a = TaggedBeacon(7, 1000, 1);
    const auto b = TaggedBeacon(7, 1030, 2);
    folder_.Write("a.kss", CaptureOf({a}));
    folder_.Write("b.kss", CaptureOf({b}));
    Import("a.kss");
    // As though a's frame had b's digest: b is found by the digest, and is not a.
    const std::span<const std::uint8_t> frameB(b.Content().data(), kBeaconFrameBytes);
    archive_->Db().Execute("UPDATE frames SET digest = " + std::to_string(FrameDigest(frameB)));
    EXPECT_EQ(Import("b.kss").newBeacons, 1U);
    // Again: of the two frames of that digest, b's own is found.
    folder_.Write("b-again.kss", Join({CaptureOf({b}), CaptureOf({b})}));
    EXPECT_EQ(Import("b-again.kss").newBeacons, 0U);
    EXPECT_EQ(Query("SELECT count(*) FROM records"), 2);
    EXPECT_EQ(TagsInArchiveOrder(Archive()), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace qav1
