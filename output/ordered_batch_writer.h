#pragma once

#include "record_model.h"
#include "record_sink.h"
#include "safe_save.h"

#include <QIODevice>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qav1 {

// A block of rendered lines, grown as lines go in; left uninitialised, since only the
// bytes lines were written into are read.
class LineBlock {
public:
    // Room for at least `bytes` more bytes at the end; returns where they go.
    char* Reserve(std::size_t bytes);
    // The lines now end at `end` (within the room Reserve gave).
    void EndAt(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.get()); }
    void Clear() { used_ = 0; }
    const char* Data() const { return bytes_.get(); }
    std::size_t Size() const { return used_; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// Renders the lines of a run of records into a block. Each rendering thread has one of
// its own, so a renderer may keep state (a cached date text) between calls.
class BatchRenderer {
public:
    virtual ~BatchRenderer() = default;
    virtual void Render(std::span<const TelemetryRecord> records, LineBlock& out) = 0;
};

// Renders batches of records on several threads and writes their lines to a device in
// the order the batches came, so the bytes are the same whatever the number of threads.
// The first renderer works on the caller's thread (which also does all writes, and
// renders whenever it would otherwise wait); each further renderer gets a thread of its
// own. Records are either decoded straight into the writer's own batches (NextRecord /
// RecordDecoded) or lent to it as runs that stay unchanged until Finish (Lend).
// After a failed write it writes nothing more. Dropping the writer before Finish drops
// what was not yet written.
class OrderedBatchWriter {
public:
    OrderedBatchWriter(QIODevice& device, std::vector<std::unique_ptr<BatchRenderer>> renderers,
                       std::size_t recordsPerBatch);
    ~OrderedBatchWriter();
    OrderedBatchWriter(const OrderedBatchWriter&) = delete;
    OrderedBatchWriter& operator=(const OrderedBatchWriter&) = delete;

    // The record the next decoded record goes into; it holds whatever an earlier batch
    // left there.
    TelemetryRecord* NextRecord();
    // The record from NextRecord is complete.
    void RecordDecoded();

    // A run of records the caller keeps unchanged until Finish, rendered as one batch.
    void Lend(std::span<const TelemetryRecord> records);

    // Writes the lines of everything given so far, then bytes (a header); false once a
    // write failed.
    bool WriteNow(std::string_view bytes);

    // Renders and writes everything given so far; false when a write failed or rendering
    // threw (Failure() says why, in the device's or the exception's words).
    bool Finish();

    bool Failed() const { return failed_; }
    const std::string& Failure() const { return failure_; }

    // The number of rendering threads a run on this machine should use.
    static int DefaultThreads();

private:
    enum class State { Free, Filling, Queued, Rendering, Rendered };
    struct Batch {
        State state = State::Free;
        std::uint64_t sequence = 0;
        std::vector<TelemetryRecord> own;            // records decoded into the writer
        std::span<const TelemetryRecord> records;    // what is rendered
        LineBlock lines;
        std::exception_ptr error;
    };

    Batch& BatchOf(std::uint64_t sequence) { return batches_[sequence % batches_.size()]; }
    // Makes the batch of the next sequence number free to fill: writes rendered batches
    // in order and renders queued ones meanwhile.
    Batch& StartBatch();
    void Queue(Batch& batch);
    void QueueFilling();
    void WriteAllGiven();
    // One step towards the oldest unwritten batch's write; the lock is held on entry and exit.
    void Advance(std::unique_lock<std::mutex>& lock);
    void RenderOn(BatchRenderer& renderer, Batch& batch, std::unique_lock<std::mutex>& lock);
    Batch* OldestQueued();
    void WorkerLoop(BatchRenderer& renderer);
    void Write(Batch& batch);

    QIODevice& device_;
    std::vector<std::unique_ptr<BatchRenderer>> renderers_;
    const std::size_t recordsPerBatch_;
    std::vector<Batch> batches_;
    std::uint64_t nextSequence_ = 0;  // of the next batch to start
    std::uint64_t nextToWrite_ = 0;
    Batch* filling_ = nullptr;
    std::size_t filled_ = 0;  // records of filling_ decoded
    bool failed_ = false;
    std::string failure_;

    std::mutex mutex_;
    std::condition_variable workAvailable_;  // a batch was queued, or the writer stops
    std::condition_variable batchRendered_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// Records an export renders as one batch, and between two yields of a long export: about
// a quarter of a megabyte of lines.
inline constexpr std::uint32_t kExportRecordsPerBatch = 256;

// Lends records 1..count of the table to writer a chunk at a time (no copy) and writes
// them all: Failed when a write or a rendering failed, Abandoned when yieldToWindow,
// asked after every batch, answers Abandon.
WriteEnd WriteTableLines(OrderedBatchWriter& writer, const RecordTable& table, const YieldToWindow& yieldToWindow = {});

}  // namespace qav1
