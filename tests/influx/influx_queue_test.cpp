#include "influx_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace qav1 {
namespace {

namespace fs = std::filesystem;

// The first line of a queue sent up to byte `head`; 73 bytes long.
std::string HeaderAt(std::uint64_t head)
{
    const std::string digits = std::to_string(head);
    return std::string(InfluxQueue::kFirstBytes) + std::string(20 - digits.size(), '0') + digits + "\n";
}
const std::uint64_t kHeader = HeaderAt(0).size();

class InfluxQueueTest : public testing::Test {
protected:
    InfluxQueueTest()
        : dir_(fs::temp_directory_path() / ("qav1-queue-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~InfluxQueueTest() override { fs::remove_all(dir_); }

    std::string Path() const { return (dir_ / "pass.influx-queue").string(); }
    std::string Content() const
    {
        std::ifstream file(Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    void Lay(const std::string& content) const { std::ofstream(Path(), std::ios::binary) << content; }
    std::unique_ptr<InfluxQueue> Open(std::uint64_t limit = 1 << 20)
    {
        why_.clear();
        return InfluxQueue::Open(Path(), limit, why_);
    }

    fs::path dir_;
    std::string why_;
};

TEST_F(InfluxQueueTest, LinesAreTakenInOrderAndLeaveOnlyWhenDone)
{
    auto queue = Open();
    ASSERT_TRUE(queue) << why_;
    EXPECT_EQ(Content(), HeaderAt(kHeader));
    ASSERT_EQ(queue->Add("a 1\nbb 2\n", 2), InfluxQueue::Added::Queued);
    ASSERT_EQ(queue->Add("ccc 3\n", 1), InfluxQueue::Added::Queued);
    InfluxQueue::Batch batch;
    ASSERT_TRUE(queue->Take(2, 1000, batch));
    EXPECT_EQ(batch.bytes, "a 1\nbb 2\n");
    EXPECT_EQ(batch.lines, 2u);
    // Taken again, until done with: a batch that failed is sent again whole.
    ASSERT_TRUE(queue->Take(2, 1000, batch));
    EXPECT_EQ(batch.bytes, "a 1\nbb 2\n");
    ASSERT_TRUE(queue->Done(batch.end, batch.lines));
    EXPECT_EQ(Content(), HeaderAt(kHeader + 9) + "a 1\nbb 2\nccc 3\n");
    EXPECT_EQ(queue->Lines(), 1u);
    ASSERT_TRUE(queue->Take(10, 1000, batch));
    EXPECT_EQ(batch.bytes, "ccc 3\n");
    ASSERT_TRUE(queue->Done(batch.end, batch.lines));
    // All done: the file is its first line again.
    EXPECT_EQ(Content(), HeaderAt(kHeader));
    EXPECT_FALSE(queue->Take(10, 1000, batch));
}

TEST_F(InfluxQueueTest, ABatchStopsAtTheByteLimitButTakesAtLeastOneLine)
{
    auto queue = Open();
    ASSERT_TRUE(queue) << why_;
    ASSERT_EQ(queue->Add("a 1\nbb 2\nccc 3\n", 3), InfluxQueue::Added::Queued);
    InfluxQueue::Batch batch;
    ASSERT_TRUE(queue->Take(10, 10, batch));
    EXPECT_EQ(batch.bytes, "a 1\nbb 2\n");
    ASSERT_TRUE(queue->Take(10, 2, batch));
    EXPECT_EQ(batch.bytes, "a 1\n");
    ASSERT_TRUE(queue->Done(batch.end, batch.lines));
    ASSERT_TRUE(queue->Take(10, 2, batch));
    EXPECT_EQ(batch.bytes, "bb 2\n");
}

// What was not done with is there for the next command, and only that; a line cut off by
// a command killed while it added it is dropped.
TEST_F(InfluxQueueTest, TheLinesNotSentOutliveTheCommand)
{
    {
        auto queue = Open();
        ASSERT_TRUE(queue) << why_;
        ASSERT_EQ(queue->Add("a 1\nbb 2\nccc 3\n", 3), InfluxQueue::Added::Queued);
        InfluxQueue::Batch batch;
        ASSERT_TRUE(queue->Take(1, 1000, batch));
        ASSERT_TRUE(queue->Done(batch.end, batch.lines));
    }
    { std::ofstream(Path(), std::ios::binary | std::ios::app) << "dddd 4\nee"; }
    auto queue = Open();
    ASSERT_TRUE(queue) << why_;
    EXPECT_EQ(queue->Lines(), 3u);
    EXPECT_EQ(Content(), HeaderAt(kHeader + 4) + "a 1\nbb 2\nccc 3\ndddd 4\n");
    InfluxQueue::Batch batch;
    ASSERT_TRUE(queue->Take(10, 1000, batch));
    EXPECT_EQ(batch.bytes, "bb 2\nccc 3\ndddd 4\n");
}

// Emptied and killed before its first line was written anew, the head stands past the end:
// nothing is left to send.
TEST_F(InfluxQueueTest, AHeadPastTheEndIsAnEmptyQueue)
{
    Lay(HeaderAt(kHeader + 100));
    auto queue = Open();
    ASSERT_TRUE(queue) << why_;
    EXPECT_EQ(queue->Lines(), 0u);
    EXPECT_EQ(Content(), HeaderAt(kHeader));
}

// Lines that would take the queue beyond its limit are not added; up to it, they are.
TEST_F(InfluxQueueTest, AFullQueueTakesNoMoreLines)
{
    auto queue = Open(11);
    ASSERT_TRUE(queue) << why_;
    ASSERT_EQ(queue->Add("a 1\nbb 2\n", 2), InfluxQueue::Added::Queued);
    EXPECT_EQ(queue->Add("ccc 3\n", 1), InfluxQueue::Added::Full);
    EXPECT_EQ(queue->Lines(), 2u);
    ASSERT_EQ(queue->Add("c\n", 1), InfluxQueue::Added::Queued);
    EXPECT_EQ(queue->Bytes(), 11u);
}

struct RefusedCase {
    const char* name;
    std::string content;
};

// Only an empty file or a queue is used; anything else at the name is left as it is.
TEST_F(InfluxQueueTest, AFileThatIsNoQueueIsLeftAsItIs)
{
    for (const RefusedCase& c : {RefusedCase{"ForeignFile", "the user's notes\n"},
                                 RefusedCase{"DamagedFirstLine", std::string(InfluxQueue::kFirstBytes) + "12x\n"},
                                 RefusedCase{"CutFirstLine", std::string(InfluxQueue::kFirstBytes) + "0000"}}) {
        Lay(c.content);
        EXPECT_FALSE(Open()) << c.name;
        EXPECT_FALSE(why_.empty()) << c.name;
        EXPECT_EQ(Content(), c.content) << c.name;
    }
    fs::remove(Path());
    fs::create_symlink(dir_ / "elsewhere", Path());
    EXPECT_FALSE(Open());
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    fs::remove(Path());
    fs::create_directory(Path());
    EXPECT_FALSE(Open());
}

TEST_F(InfluxQueueTest, OneCommandAtATimeUsesAQueue)
{
    auto first = Open();
    ASSERT_TRUE(first) << why_;
    EXPECT_FALSE(Open());
    EXPECT_EQ(why_, "another command is using this queue");
    first.reset();
    EXPECT_TRUE(Open()) << why_;
}

}  // namespace
}  // namespace qav1
