// Reading a whole archive ahead of its taker: the same records in the same archive order
// as the plain reader, whatever the stretches and the readers, and the same refusals.
#include "archive_read_ahead.h"

#include "archive_import.h"
#include "archive_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

using namespace qav1;
using namespace qav1::testsupport;

namespace {

constexpr int kBeacons = 41;
constexpr std::uint64_t kHeardMs = 1'683'099'536'000;  // 2023-05-03T07:38:56Z
constexpr std::int32_t kFirstTime = 1'600'000'000;

struct Taken {
    int tag;
    int closing;
    std::optional<std::uint64_t> receivedMs;
};

// Record k in archive order: the beacon of tag k, heard (k - 1) s after kHeardMs when k is
// even, else at no known time.
std::vector<Taken> Expected(int records)
{
    std::vector<Taken> expected;
    for (int k = 1; k <= records; ++k)
        expected.push_back({k, 0xC0, k % 2 == 0 ? std::optional(kHeardMs + 1000u * (k - 1)) : std::nullopt});
    return expected;
}

bool operator==(const Taken& a, const Taken& b)
{
    return a.tag == b.tag && a.closing == b.closing && a.receivedMs == b.receivedMs;
}

class ArchiveReadAheadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Imported in a scrambled order (tag 8, 15, 22, …): the records' ids, given in the
        // order of import, are far from the archive order, which goes by the satellite's time.
        std::vector<std::uint8_t> capture;
        for (int i = 1; i <= kBeacons; ++i) {
            const int tag = (7 * i) % kBeacons + 1;
            if (tag % 2 == 0) {
                const auto stamp = TimestampFrame(kHeardMs + 1000u * static_cast<std::uint64_t>(tag - 1));
                capture.insert(capture.end(), stamp.begin(), stamp.end());
            }
            const auto kiss = TaggedBeacon(1, kFirstTime + tag, static_cast<std::uint8_t>(tag)).Kiss();
            capture.insert(capture.end(), kiss.begin(), kiss.end());
        }
        folder_.Write("pass.kss", capture);
        auto archive = OpenArchive(Archive(), ArchiveFile::Use::Write);
        ASSERT_TRUE(archive);
        const ImportReport report = ImportSource(*archive, folder_.Path("pass.kss"));
        ASSERT_EQ(report.outcome, ImportReport::Outcome::Imported) << report.reason;
        ASSERT_EQ(report.newBeacons, static_cast<std::uint64_t>(kBeacons));
    }

    std::string Archive() const { return folder_.Path("passes.sqlite"); }

    ArchiveExportResult Read(const ReadAheadPlan& plan, std::vector<Taken>& taken, std::size_t room = 1000,
                             std::function<bool()> keepGoing = {})
    {
        auto archive = OpenArchive(Archive(), ArchiveFile::Use::Read);
        FrameBuffer buffer;
        return ReadArchiveFramesAhead(
            *archive, buffer,
            [&](const FrameBuffer& frame, std::optional<std::uint64_t> receivedMs) {
                if (taken.size() == room) return false;
                taken.push_back({TagOf(std::span(frame.Slots() + 1, 252)), frame.At(253), receivedMs});
                return true;
            },
            ArchiveExportHooks{.keepGoing = std::move(keepGoing), .progress = {}}, plan);
    }

    ScratchFolder folder_;
};

// Readers whatever the page cache holds (a new file is all in it).
ReadAheadPlan WithReaders(std::uint32_t stretch, unsigned readers, unsigned ahead)
{
    return ReadAheadPlan{.stretchRecords = stretch, .readers = readers, .stretchesAhead = ahead, .mostlyCached = 2};
}

TEST_F(ArchiveReadAheadTest, EveryRecordInArchiveOrderWhateverTheStretchesAndReaders)
{
    const struct {
        const char* name;
        ReadAheadPlan plan;
    } cases[] = {
        {"as the window reads", ReadAheadPlan{}},
        {"the taker alone", WithReaders(8192, 0, 8)},
        {"stretches of three, four readers", WithReaders(3, 4, 3)},
        {"one record a stretch, one ahead", WithReaders(1, 2, 1)},
        {"more readers than stretches", WithReaders(40, 8, 8)},
        // A file all in the page cache is walked once.
        {"a cached file", ReadAheadPlan{.stretchRecords = 2, .readers = 4, .stretchesAhead = 2,
                                                            .mostlyCached = 0}},
    };
    for (const auto& c : cases) {
        std::vector<Taken> taken;
        const ArchiveExportResult result = Read(c.plan, taken);
        EXPECT_EQ(result.outcome, ArchiveExportResult::Outcome::Written) << c.name << ": " << result.exported.reason;
        EXPECT_EQ(result.records, static_cast<std::uint64_t>(kBeacons)) << c.name;
        EXPECT_TRUE(taken == Expected(kBeacons)) << c.name;
    }
}

TEST_F(ArchiveReadAheadTest, ARefusalOrAStopEndsTheRead)
{
    // No room for a third record.
    std::vector<Taken> taken;
    ArchiveExportResult result = Read(WithReaders(3, 2, 2), taken, 2);
    EXPECT_EQ(result.outcome, ArchiveExportResult::Outcome::ArchiveNotRead);
    EXPECT_EQ(result.exported.reason, "out of memory for another record");
    EXPECT_TRUE(taken == Expected(2));

    // Stopped: asked on the readers' threads and the taker's.
    taken.clear();
    result = Read(WithReaders(3, 2, 2), taken, 1000, [] { return false; });
    EXPECT_EQ(result.outcome, ArchiveExportResult::Outcome::Interrupted);
    EXPECT_LT(taken.size(), static_cast<std::size_t>(kBeacons));

    // A frame cut short by another program: the record is named (id 20 is the 20th
    // import: 7 x 20 = 140 = 3 x 41 + 17, so it holds tag 18).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Archive().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE frames SET frame = x'00' WHERE id = 20", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    for (const ReadAheadPlan& plan : {WithReaders(3, 2, 2), WithReaders(8192, 0, 8)}) {
        taken.clear();
        result = Read(plan, taken);
        EXPECT_EQ(result.outcome, ArchiveExportResult::Outcome::ArchiveNotRead);
        EXPECT_EQ(result.exported.reason, "damaged or altered: record 20 holds a frame of 1 bytes, not 252");
        // Records before tag 18's stretch were taken; none from it on.
        EXPECT_LT(taken.size(), 18u);
    }
}

}  // namespace
