// An archive of the first schema, written by the program of that schema (tests/data), is
// brought up to date on its first use with nothing lost, and left as it was when that
// cannot be done.
#include "archive_upgrade.h"

#include "archive_export.h"
#include "archive_import.h"
#include "archive_schema.h"
#include "archive_test_support.h"
#include "json_lines.h"
#include "sqlite_db.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qav1 {
namespace {

using namespace testsupport;

// Its sources: pass-a.kss (beacons 1-6, each at a timestamp), pass-b.kss (beacons 4-9, no
// times), frames.txt (beacons 8-11 from SatNOGS DB) and a SatNOGS data file (beacon 12).
const std::string kFixture = std::string(QAV1_TEST_DATA_DIR) + "/schema1-archive.sqlite";
// Its export as JSON Lines, written by the program of the first schema.
const std::string kFixtureExport = std::string(QAV1_TEST_DATA_DIR) + "/schema1-export.jsonl";

class ArchiveUpgradeTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(kFixture, Archive());
        std::filesystem::copy_file(kFixtureExport, folder_.Path("expected.jsonl"));
    }
    std::string Archive() const { return folder_.Path("passes.sqlite"); }
    std::int64_t Query(const std::string& sql) const { return QueryInt(Archive(), sql); }
    void Change(const std::string& sql) const { SqliteDb(Archive(), SqliteDb::Access::ReadWrite).Execute(sql); }

    // The archive's export as JSON Lines; the outcome's reason where it was not written.
    std::string Export()
    {
        auto archive = OpenArchive(Archive(), ArchiveFile::Use::Read);
        if (!archive) return "<not opened>";
        JsonLinesStreamSink sink(JsonLinesExportRequest(Archive(), folder_.Path("out.jsonl")));
        const ArchiveExportResult result = ExportArchive(*archive, {}, sink);
        if (result.outcome != ArchiveExportResult::Outcome::Written) return "<not written: " + result.exported.reason + ">";
        return folder_.Read("out.jsonl");
    }

    ScratchFolder folder_;
};

TEST_F(ArchiveUpgradeTest, TheFirstReadUpgradesInPlaceAndTheExportIsUnchanged)
{
    ASSERT_EQ(Query("PRAGMA user_version"), 1);
    EXPECT_EQ(Export(), folder_.Read("expected.jsonl"));
    EXPECT_EQ(Query("PRAGMA user_version"), kArchiveSchemaVersion);
    EXPECT_EQ(Query("SELECT count(*) FROM records"), 12);
    EXPECT_EQ(Query("SELECT count(*) FROM frames WHERE length(frame) = 252"), 12);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions"), 6 + 6 + 4 + 1);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE received IS NULL"), 6);
    EXPECT_EQ(Query("SELECT count(*) FROM sources WHERE sha256 IS NULL"), 4);
    const auto receptionsOf = [&](const std::string& name) {
        return Query("SELECT count(*) FROM receptions JOIN source_names USING (source) WHERE name = '" + name + "'");
    };
    EXPECT_EQ(receptionsOf("pass-a.kss"), 6);
    EXPECT_EQ(receptionsOf("pass-b.kss"), 6);
    EXPECT_EQ(receptionsOf("frames.txt"), 4);
    EXPECT_EQ(receptionsOf("data_4711_2024-05-03T08-10-00"), 1);
    // pass-a.kss's first beacon at its timestamp frame's time, 2024-05-03T07:38:56.077Z.
    EXPECT_EQ(Query("SELECT first_received FROM records WHERE id = 1"), 1714721936077);
    // The order's index holds no frame, and the old tables are gone.
    EXPECT_EQ(Query("SELECT count(*) FROM sqlite_master WHERE name LIKE 'old_%'"), 0);
    EXPECT_EQ(Query("SELECT count(*) FROM pragma_index_info('records_in_archive_order') WHERE name = 'frame'"), 0);
    // Once is enough: the second read finds the current schema.
    const std::string upgraded = folder_.Read("passes.sqlite");
    EXPECT_EQ(Export(), folder_.Read("expected.jsonl"));
    EXPECT_EQ(folder_.Read("passes.sqlite"), upgraded);
}

TEST_F(ArchiveUpgradeTest, AnImportUpgradesAndAddsToWhatWasThere)
{
    // Beacon 1 again, and a new one: the first import after the upgrade knows its sources
    // by content from then on.
    folder_.Write("new.kss", CaptureOf({TaggedBeacon(9, 1000, 1)}));
    auto archive = OpenArchive(Archive(), ArchiveFile::Use::Write);
    const ImportReport report = ImportSource(*archive, folder_.Path("new.kss"), {}, "DL1ABC");
    EXPECT_EQ(report.outcome, ImportReport::Outcome::Imported) << report.reason;
    EXPECT_EQ(report.newBeacons, 1U);
    EXPECT_EQ(Query("SELECT count(*) FROM records"), 13);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions"), 18);
    EXPECT_EQ(Query("SELECT count(*) FROM sources"), 5);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE station = 'DL1ABC'"), 1);
}

TEST_F(ArchiveUpgradeTest, ASourceImportedBeforeIsKnownByItsReceptions)
{
    const std::string sources = std::string(QAV1_TEST_DATA_DIR) + "/schema1-sources/";
    auto archive = OpenArchive(Archive(), ArchiveFile::Use::Write);
    // The same bytes again: the old source is this one, and now known by its content.
    ImportReport report = ImportSource(*archive, sources + "pass-a.kss");
    EXPECT_EQ(report.outcome, ImportReport::Outcome::Imported) << report.reason;
    EXPECT_EQ(report.newReceptions, 0U);
    EXPECT_EQ(Query("SELECT count(*) FROM sources"), 4);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions"), 17);
    EXPECT_EQ(Query("SELECT count(*) FROM sources JOIN source_names ON source = id WHERE sha256 IS NOT NULL "
                    "AND name = 'pass-a.kss' AND path LIKE '%/schema1-sources/pass-a.kss'"),
              1);
    ImportReport again = ImportSource(*archive, sources + "pass-a.kss");
    EXPECT_EQ(again.newReceptions, 0U);
    // The same bytes heard by a named station are not the old source's receptions, which
    // knew no station.
    report = ImportSource(*archive, sources + "pass-b.kss", {}, "DL1ABC");
    EXPECT_EQ(report.newReceptions, 6U);
    EXPECT_EQ(Query("SELECT count(*) FROM sources"), 5);
    EXPECT_EQ(Query("SELECT count(*) FROM sources WHERE sha256 IS NULL"), 3);
}

TEST_F(ArchiveUpgradeTest, ATimeThatIsNoTimeStaysAReceptionWithoutOne)
{
    // Beacon 8: pass-b.kss (no time) and frames.txt, whose time an older import took from
    // a far-off timestamp frame.
    Change("UPDATE receptions SET received = '+10000-01-01T00:00:00.000Z' WHERE record = 8 AND received IS NOT NULL;"
           "UPDATE records SET first_received = '+10000-01-01T00:00:00.000Z' WHERE id = 8;");
    ASSERT_NE(Export().find("\"received\""), std::string::npos);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions"), 17);
    EXPECT_EQ(Query("SELECT count(*) FROM receptions WHERE record = 8 AND received IS NULL"), 2);
    EXPECT_EQ(Query("SELECT count(*) FROM records WHERE id = 8 AND first_received IS NULL"), 1);
}

// What stands in the way of an upgrade, planted in the old archive.
struct Obstacle {
    const char* name;
    const char* sql;
};

class InterruptedUpgradeTest : public ArchiveUpgradeTest, public testing::WithParamInterface<Obstacle> {};

TEST_P(InterruptedUpgradeTest, LeavesTheOldArchiveAsItWas)
{
    Change(GetParam().sql);
    const std::string before = folder_.Read("passes.sqlite");
    const std::string exported = Export();
    EXPECT_TRUE(exported.starts_with("<not written: an archive of an older schema, which could not be brought up to "
                                     "date: "))
        << exported;
    folder_.Write("new.kss", CaptureOf({TaggedBeacon(9, 1000, 1)}));
    auto archive = OpenArchive(Archive(), ArchiveFile::Use::Write);
    EXPECT_EQ(ImportSource(*archive, folder_.Path("new.kss")).outcome, ImportReport::Outcome::ArchiveFailed);
    archive.reset();
    EXPECT_EQ(folder_.Read("passes.sqlite"), before);
    EXPECT_EQ(Query("PRAGMA user_version"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, InterruptedUpgradeTest,
    testing::Values(
        // Objects of the user's own under names the new schema takes: met after the old
        // tables were renamed and their indexes dropped.
        Obstacle{"TableNamedLikeANewOne", "CREATE TABLE shares(note TEXT)"},
        Obstacle{"ViewNamedLikeANewOne", "CREATE VIEW sources_utc AS SELECT 1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
