// The tables a pull from SatNOGS DB and a share with it keep: where a pull goes on, and
// which receptions of a station an endpoint has not accepted yet.
#include "archive_sql.h"

#include "archive_import.h"
#include "archive_test_support.h"
#include "beacon_store.h"

#include <gtest/gtest.h>

namespace qav1 {
namespace {

using namespace testsupport;

constexpr const char* kDb = "https://db.example";
constexpr const char* kEndpoint = "https://sids.example/telemetry";

class NetworkTablesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Station DL1ABC heard beacon 1 at 2023-05-03T07:38:56.077Z (1683099536077) and
        // beacon 2 at no known time; the network's page holds beacon 1 at 07:40:00 and
        // beacon 3 at 07:41:00, from other observers.
        const auto one = TaggedBeacon(7, 1000, 1);
        folder_.Write("pass.kss", Join({TimestampFrame(1683099536077), one.Kiss(), TaggedBeacon(7, 1030, 2).Kiss()}));
        folder_.Write("page.txt", SatnogsLine("2023-05-03 07:41:00", TaggedBeacon(7, 1060, 3)) +
                                      SatnogsLine("2023-05-03 07:40:00", one));
        archive_ = OpenArchive(folder_.Path("passes.sqlite"), ArchiveFile::Use::Write);
        ASSERT_TRUE(archive_);
        ASSERT_EQ(ImportSource(*archive_, folder_.Path("pass.kss"), {}, "DL1ABC").newReceptions, 2U);
        ASSERT_EQ(ImportSource(*archive_, folder_.Path("page.txt")).newReceptions, 2U);
        // The page as a pull would note it; as though its observers were this station too.
        DbStatement page = archive_->Db().Prepare(sql::kNotePulledPage);
        page.BindInt(1, 2);
        page.BindText(2, kDb);
        page.BindInt(3, 99999);
        const std::string pageUrl = std::string(kDb) + "/api/telemetry/?satellite=99999&page=1";
        page.BindText(4, pageUrl);  // bound without a copy: it must outlive the step
        page.BindInt(5, 1683100000000);
        page.Run();
        archive_->Db().Execute("UPDATE receptions SET station = 'DL1ABC' WHERE source = 2");
    }

    std::optional<std::int64_t> LatestPulled(std::int64_t norad)
    {
        DbStatement latest = archive_->Db().Prepare(sql::kLatestPulledReception);
        latest.BindText(1, kDb);
        latest.BindInt(2, norad);
        if (!latest.Step() || latest.IsNull(0)) return std::nullopt;
        return latest.Int(0);
    }

    // The ids and times of the receptions not shared with the endpoint yet.
    std::vector<std::pair<std::int64_t, std::int64_t>> Unshared(const char* endpoint)
    {
        DbStatement unshared = archive_->Db().Prepare(sql::kUnsharedReceptions);
        unshared.BindText(1, "DL1ABC");
        unshared.BindText(2, endpoint);
        std::vector<std::pair<std::int64_t, std::int64_t>> found;
        while (unshared.Step()) {
            EXPECT_EQ(unshared.Blob(1).size(), kBeaconFrameBytes);
            found.emplace_back(unshared.Int(0), unshared.Int(2));
        }
        return found;
    }

    ScratchFolder folder_;
    std::unique_ptr<ArchiveFile> archive_;
};

TEST_F(NetworkTablesTest, APullGoesOnFromTheLatestReceptionItStored)
{
    EXPECT_EQ(LatestPulled(99999), std::optional<std::int64_t>(1683099660000));  // 07:41:00
    EXPECT_EQ(LatestPulled(12345), std::nullopt);
}

TEST_F(NetworkTablesTest, OnlyThisStationsOwnTimedReceptionsAreSharedAndEachOnce)
{
    // Reception 1 is the station's beacon 1; beacon 2 has no time; 3 and 4 were pulled.
    using Rows = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(Unshared(kEndpoint), (Rows{{1, 1683099536077}}));
    EXPECT_EQ(archive_->Db().QueryInt("SELECT count(*) FROM receptions WHERE station = 'DL1ABC' AND received IS NULL"),
              1);
    DbStatement without = archive_->Db().Prepare(sql::kUnsharedWithoutTime);
    without.BindText(1, "DL1ABC");
    ASSERT_TRUE(without.Step());
    EXPECT_EQ(without.Int(0), 1);
    without.Reset();

    for (int time = 0; time < 2; ++time) {
        DbStatement share = archive_->Db().Prepare(sql::kNoteShare);
        share.BindInt(1, 1);
        share.BindText(2, kEndpoint);
        share.BindInt(3, 1683100000000 + time);
        share.Run();
    }
    EXPECT_EQ(Unshared(kEndpoint), Rows{});
    EXPECT_EQ(Unshared("https://other.example"), (Rows{{1, 1683099536077}}));
    EXPECT_EQ(archive_->Db().QueryInt("SELECT accepted FROM shares"), 1683100000000);
}

}  // namespace
}  // namespace qav1
