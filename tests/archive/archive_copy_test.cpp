// A whole archive copied between the databases, either way: every table's rows, the same
// ids, and the same export after; a TO that holds an archive already is refused.
#include "archive_copy.h"

#include "archive_export.h"
#include "archive_import.h"
#include "archive_sql.h"
#include "archive_summary.h"
#include "archive_test_support.h"
#include "csv_export.h"
#include "pg_test_server.h"
#include "test_locales.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qav1 {
namespace {

using namespace testsupport;

using Direction = std::tuple<ArchiveDatabase, ArchiveDatabase>;

// Names each direction for the test output; for example (Sqlite, Postgres) gives
// "SqliteToPostgres".
std::string DirectionName(const testing::TestParamInfo<Direction>& info)
{
    const auto name = [](ArchiveDatabase database) { return database == ArchiveDatabase::Sqlite ? "Sqlite" : "Postgres"; };
    return std::string(name(std::get<0>(info.param))) + "To" + name(std::get<1>(info.param));
}

// Combine yields four directions, including SQLite to SQLite and PostgreSQL to PostgreSQL; from_
// and to_ name the two archives for the case's databases.
class ArchiveCopyTest : public testing::TestWithParam<Direction> {
protected:
    void SetUp() override
    {
        QAV1_ARCHIVE_FOR(std::get<0>(GetParam()), folder_.Path("from.sqlite"), from_);
        QAV1_ARCHIVE_FOR(std::get<1>(GetParam()), folder_.Path("to.sqlite"), to_);
    }

    // Two stations' passes, the network's frames with their times, a pulled page and a
    // reception shared.
    void Fill()
    {
        auto a = TaggedBeacon(5, 1262347200, 1);
        auto b = TaggedBeacon(5, 1262349200, 2);
        auto c = TaggedBeacon(4, 1262356200, 3);
        a.U16(47, 2400).F32(101, -112.25F);
        folder_.Write("pass.kss", CaptureOf({b, a, c}));
        folder_.Write("frames.txt", SatnogsLine("2023-05-03 07:40:00", b) + SatnogsLine("2023-05-03 07:38:56", c));
        auto archive = OpenArchive(from_, ArchiveFile::Use::Write);
        // pass.kss is imported twice under two stations, so its three beacons get two receptions
        // each. The second station's name holds a quote and SQL text, which the copy must carry
        // unchanged.
        for (const auto& [source, station] : {std::pair{"pass.kss", "OK1ABC"}, std::pair{"frames.txt", "DL2XYZ"},
                                              std::pair{"pass.kss", "x'); DROP TABLE records; --"}}) {
            ASSERT_EQ(ImportSource(*archive, folder_.Path(source), {}, std::string(station)).outcome,
                      ImportReport::Outcome::Imported);
        }
        // Rows for pulled_pages and shares are written straight through the archive's statements,
        // so that those tables have rows to copy.
        ArchiveTransaction transaction(*archive, ArchiveTransaction::Kind::Write);
        DbStatement page = archive->Db().Prepare(sql::kNotePulledPage);
        page.BindInt(1, 2);
        page.BindText(2, "https://db.example/");
        page.BindInt(3, 99999);
        page.BindText(4, "https://db.example/api/telemetry/?page=1");
        page.BindInt(5, 1683099536077);
        page.Run();
        DbStatement share = archive->Db().Prepare(sql::kNoteShare);
        share.BindInt(1, 1);
        share.BindText(2, "https://db.example/api/telemetry/");
        share.BindInt(3, 1683099600000);
        share.Run();
        // Commit ends the write so that the rows are part of the archive when it is opened again
        // for the copy.
        transaction.Commit();
    }

    std::string Export(const std::string& archivePath, const std::string& name)
    {
        auto archive = OpenArchive(archivePath, ArchiveFile::Use::Read);
        // CSV with the reception time first, so that reception data copied into TO also shows in
        // the comparison of the two exports.
        CsvStreamSink sink(CsvExportRequest(folder_.Path(name), folder_.Path(name)), German(), 0,
                           CsvColumns::ReceptionTimeFirst);
        const ArchiveExportResult result = ExportArchive(*archive, {}, sink);
        EXPECT_EQ(result.outcome, ArchiveExportResult::Outcome::Written) << result.exported.reason;
        return folder_.Read(name);
    }

    ScratchFolder folder_;
    std::string from_;
    std::string to_;
};

INSTANTIATE_TEST_SUITE_P(
    EitherWay, ArchiveCopyTest,
    testing::Combine(testing::Values(ArchiveDatabase::Sqlite, ArchiveDatabase::Postgres),
                     testing::Values(ArchiveDatabase::Sqlite, ArchiveDatabase::Postgres)),
    DirectionName);

TEST_P(ArchiveCopyTest, EveryRowArrivesWithItsIdsAndTheExportIsTheSame)
{
    Fill();
    {
        auto from = OpenArchive(from_, ArchiveFile::Use::Read);
        auto to = OpenArchive(to_, ArchiveFile::Use::Write);
        const auto copied = CopyArchive(*from, *to);
        ASSERT_TRUE(std::holds_alternative<CopiedArchive>(copied)) << std::get<std::string>(copied);
        // Beacons a, b, c; receptions: pass.kss twice (two stations) and the two lines.
        EXPECT_EQ(std::get<CopiedArchive>(copied).beacons, 3U);
        EXPECT_EQ(std::get<CopiedArchive>(copied).receptions, 3U + 3U + 2U);
        // The two sources are pass.kss and frames.txt; importing pass.kss a second time adds no
        // source.
        EXPECT_EQ(std::get<CopiedArchive>(copied).sources, 2U);
    }
    // The archives opened for the copy went out of scope with the braces above; the counts are
    // read through new connections to each.
    for (const char* table : {"frames", "records", "sources", "source_names", "receptions", "satnogs_receptions",
                              "pulled_pages", "shares"}) {
        const std::string count = std::string("SELECT count(*) FROM ") + table;
        EXPECT_EQ(QueryInt(to_, count), QueryInt(from_, count)) << table;
    }
    // The same rows under the same ids: sums over the ids and what refers to them (a sum
    // of BIGINT is NUMERIC to PostgreSQL).
    for (const char* sum : {"SELECT CAST(sum(id * (digest % 1000003)) AS BIGINT) FROM frames",
                            "SELECT CAST(sum(id * (record + 7 * source) + coalesce(received, 0) % 1000) AS BIGINT) FROM receptions",
                            "SELECT CAST(sum(reception * (accepted % 1000003)) AS BIGINT) FROM shares",
                            "SELECT CAST(sum(source * norad_id) AS BIGINT) FROM pulled_pages",
                            "SELECT count(*) FROM receptions WHERE station = 'x''); DROP TABLE records; --'",
                            "SELECT CAST(sum(length(name) * source) AS BIGINT) FROM source_names"}) {
        EXPECT_EQ(QueryInt(to_, sum), QueryInt(from_, sum)) << sum;
    }
    // Counts of zero on both sides would also pass the loop above, so the row with the quoted
    // station is checked to be present.
    EXPECT_GT(QueryInt(to_, "SELECT count(*) FROM receptions WHERE station = 'x''); DROP TABLE records; --'"), 0);
    EXPECT_EQ(Export(to_, "to.csv"), Export(from_, "from.csv"));

    // A new import goes on after the copied ids.
    folder_.Write("new.kss", CaptureOf({TaggedBeacon(6, 1262357200, 9)}));
    auto to = OpenArchive(to_, ArchiveFile::Use::Write);
    ASSERT_EQ(ImportSource(*to, folder_.Path("new.kss")).outcome, ImportReport::Outcome::Imported);
    EXPECT_EQ(QueryInt(to_, "SELECT max(id) FROM records"), 4);
    EXPECT_EQ(QueryInt(to_, "SELECT max(id) FROM sources"), 3);
}

TEST_P(ArchiveCopyTest, AnArchiveThatHoldsBeaconsIsNeverCopiedInto)
{
    Fill();
    // TO first gets a capture of its own, a single beacon with tag 9.
    folder_.Write("other.kss", CaptureOf({TaggedBeacon(6, 1262357200, 9)}));
    {
        auto to = OpenArchive(to_, ArchiveFile::Use::Write);
        ASSERT_EQ(ImportSource(*to, folder_.Path("other.kss")).outcome, ImportReport::Outcome::Imported);
    }
    auto from = OpenArchive(from_, ArchiveFile::Use::Read);
    auto to = OpenArchive(to_, ArchiveFile::Use::Write);
    const auto copied = CopyArchive(*from, *to);
    // The refusal comes back as text rather than a CopiedArchive.
    ASSERT_TRUE(std::holds_alternative<std::string>(copied));
    EXPECT_EQ(std::get<std::string>(copied),
              "already holds an archive of 1 beacons; a copy goes only into a new or empty archive, and nothing was "
              "changed");
    // TO still holds only its own beacon and its one reception: the refused copy added nothing.
    EXPECT_EQ(TagsInArchiveOrder(to_), std::vector<int>{9});
    EXPECT_EQ(QueryInt(to_, "SELECT count(*) FROM receptions"), 1);
}

}  // namespace
}  // namespace qav1
