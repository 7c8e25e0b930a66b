// The writer that renders batches of records on several threads: the lines come out in
// the records' order whatever the thread count, the batch size and the threads' timing,
// and a failed write or rendering is reported and ends the writing.
#include "ordered_batch_writer.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace qav1 {
namespace {

// A record's line is its entry 4 in whole numbers and a newline; a record whose entry 4
// is negative cannot be rendered. Each batch takes a random short while, so that the
// threads finish their batches out of order.
class NumberRenderer final : public BatchRenderer {
public:
    explicit NumberRenderer(unsigned seed) : random_(seed) {}

    void Render(std::span<const TelemetryRecord> records, LineBlock& out) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(random_() % 300));
        for (const TelemetryRecord& record : records) {
            if (record.values[4] < 0) throw std::runtime_error("no line for this record");
            const std::string line = std::to_string(static_cast<long>(record.values[4])) + "\n";
            char* at = out.Reserve(line.size());
            std::copy(line.begin(), line.end(), at);
            out.EndAt(at + line.size());
        }
    }

private:
    std::minstd_rand random_;
};

std::unique_ptr<OrderedBatchWriter> MakeWriter(QIODevice& device, int threads, std::size_t recordsPerBatch)
{
    std::vector<std::unique_ptr<BatchRenderer>> renderers;
    for (int i = 0; i < threads; ++i) renderers.push_back(std::make_unique<NumberRenderer>(static_cast<unsigned>(i + 1)));
    return std::make_unique<OrderedBatchWriter>(device, std::move(renderers), recordsPerBatch);
}

// Records first..last decoded into the writer, record n holding n; the record numbered
// unrenderable holds -1, which cannot be rendered.
void Decode(OrderedBatchWriter& writer, int first, int last, int unrenderable = 0)
{
    for (int n = first; n <= last; ++n) {
        writer.NextRecord()->values[4] = n == unrenderable ? -1 : n;
        writer.RecordDecoded();
    }
}

std::string Numbers(int first, int last)
{
    std::string text;
    for (int n = first; n <= last; ++n) text += std::to_string(n) + "\n";
    return text;
}

// Accepts a given number of bytes, then fails every write.
class FillingDevice final : public QIODevice {
public:
    explicit FillingDevice(qint64 room) : room_(room)
    {
        open(QIODevice::WriteOnly);
        setErrorString("No space left on device");
    }
    std::string written;
    int writesAfterFailure = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (failed_) ++writesAfterFailure;
        if (static_cast<qint64>(written.size()) + size > room_) {
            failed_ = true;
            return -1;
        }
        written.append(data, static_cast<std::size_t>(size));
        return size;
    }

private:
    qint64 room_;
    bool failed_ = false;
};

TEST(OrderedBatchWriterTest, LinesComeInTheRecordsOrderForEveryThreadCountAndBatchSize)
{
    for (const int threads : {1, 2, 3, 5}) {
        for (const std::size_t batch : {std::size_t{1}, std::size_t{7}, std::size_t{256}}) {
            for (const int count : {0, 1, 7, 1000}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, batches of " << batch << ", " << count);
                // Decoded into the writer's own batches, a header first.
                QBuffer decoded;
                decoded.open(QIODevice::WriteOnly);
                auto writer = MakeWriter(decoded, threads, batch);
                ASSERT_TRUE(writer->WriteNow("header\n"));
                Decode(*writer, 1, count);
                ASSERT_TRUE(writer->Finish());
                EXPECT_EQ(decoded.data().toStdString(), "header\n" + Numbers(1, count));

                // Runs of records the caller keeps, of uneven lengths.
                std::vector<TelemetryRecord> kept(static_cast<std::size_t>(count));
                for (int n = 0; n < count; ++n) kept[static_cast<std::size_t>(n)].values[4] = n + 1;
                QBuffer lent;
                lent.open(QIODevice::WriteOnly);
                writer = MakeWriter(lent, threads, batch);
                for (std::size_t at = 0, length = 1; at < kept.size(); at += length, length = length % 13 + 1) {
                    writer->Lend(std::span<const TelemetryRecord>(kept).subspan(at, std::min(length, kept.size() - at)));
                }
                ASSERT_TRUE(writer->Finish());
                EXPECT_EQ(lent.data().toStdString(), Numbers(1, count));
            }
        }
    }
}

TEST(OrderedBatchWriterTest, WriteNowComesAfterTheLinesGivenBeforeIt)
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    auto writer = MakeWriter(device, 3, 4);
    Decode(*writer, 1, 10);
    ASSERT_TRUE(writer->WriteNow("middle\n"));
    Decode(*writer, 11, 11);
    ASSERT_TRUE(writer->Finish());
    EXPECT_EQ(device.data().toStdString(), Numbers(1, 10) + "middle\n11\n");
}

TEST(OrderedBatchWriterTest, FailedWriteIsReportedInTheDevicesWordsAndEndsTheWriting)
{
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        FillingDevice device(100);
        auto writer = MakeWriter(device, threads, 8);
        Decode(*writer, 1, 500);
        EXPECT_FALSE(writer->Finish());
        EXPECT_TRUE(writer->Failed());
        EXPECT_EQ(writer->Failure(), "No space left on device");
        EXPECT_EQ(device.writesAfterFailure, 0);
        // Batches of 16, 24, 24 and 24 bytes fit in 100; the fifth does not.
        EXPECT_EQ(device.written, Numbers(1, 32));
    }
}

TEST(OrderedBatchWriterTest, FailedRenderingIsReportedAndNothingAfterItIsWritten)
{
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        auto writer = MakeWriter(device, threads, 5);
        Decode(*writer, 1, 100, 23);
        EXPECT_FALSE(writer->Finish());
        EXPECT_EQ(writer->Failure(), "no line for this record");
        EXPECT_EQ(device.data().toStdString(), Numbers(1, 20));
    }
}

TEST(OrderedBatchWriterTest, DroppedBeforeFinishStopsItsThreadsHavingWrittenAPrefix)
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    {
        auto writer = MakeWriter(device, 4, 3);
        Decode(*writer, 1, 200);
    }
    const std::string written = device.data().toStdString();
    const std::string all = Numbers(1, 200);
    EXPECT_LT(written.size(), all.size());
    EXPECT_EQ(all.substr(0, written.size()), written);
}

}  // namespace
}  // namespace qav1
