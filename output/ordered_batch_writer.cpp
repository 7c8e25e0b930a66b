/*
 * Implements the writer around a ring of renderers+2 batch slots; each slot cycles Free, Filling,
 * Queued, Rendering, Rendered and back to Free once written. The caller's thread fills or lends
 * batches and queues them. Workers and the caller take the oldest queued batch and render it
 * outside the mutex. Only the caller writes, strictly by sequence number, through Advance. A
 * batch's slot is its sequence modulo the ring size, so starting a batch first drives the slot's
 * earlier batch to its write. A failure sticks: after the first failed write or thrown render
 * nothing more reaches the device.
 */
#include "ordered_batch_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qav1 {

namespace {

// The least capacity a LineBlock grows to, so the first small reservations do not regrow the block
// again and again.
constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;

// More threads than this gain nothing: the caller's thread, which decodes and writes,
// becomes the limit.
constexpr int kMostThreads = 4;

}  // namespace

char* LineBlock::Reserve(std::size_t bytes)
{
    if (capacity_ - used_ < bytes) {
        // Grows to the largest of what is needed, twice the old room and 64 KiB. With nothing used
        // and 100 bytes asked this gives 65536; with 65536 room, 65500 used and 100 asked it gives
        // 131072. Doubling keeps a run of Reserves linear in total copying.
        const std::size_t capacity = std::max({used_ + bytes, 2 * capacity_, kFirstBlockBytes});
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (used_ != 0) std::memcpy(grown.get(), bytes_.get(), used_);
        bytes_ = std::move(grown);
        capacity_ = capacity;
    }
    return bytes_.get() + used_;
}

OrderedBatchWriter::OrderedBatchWriter(QIODevice& device, std::vector<std::unique_ptr<BatchRenderer>> renderers,
                                       std::size_t recordsPerBatch)
    : device_(device),
      renderers_(std::move(renderers)),
      recordsPerBatch_(std::max<std::size_t>(recordsPerBatch, 1)),
      // Two batches more than renderers: one being filled while every renderer is busy,
      // and one rendered, waiting for its write.
      batches_(renderers_.size() + 2)
{
    // Advance renders on renderers_.front(), so the caller's thread needs one; every other
    // renderer gets a worker thread.
    if (renderers_.empty()) throw std::invalid_argument("OrderedBatchWriter needs a renderer");
    workers_.reserve(renderers_.size() - 1);
    for (std::size_t i = 1; i < renderers_.size(); ++i) {
        workers_.emplace_back([this, i] { WorkerLoop(*renderers_[i]); });
    }
}

OrderedBatchWriter::~OrderedBatchWriter()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex so a worker between its predicate check and its wait cannot miss the
        // notification. Queued batches are not written; a worker busy rendering finishes that
        // batch, then returns.
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

int OrderedBatchWriter::DefaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may answer 0 when unknown, which becomes 1; 8 cores give 4.
    return std::clamp(static_cast<int>(cores), 1, kMostThreads);
}

TelemetryRecord* OrderedBatchWriter::NextRecord()
{
    if (filling_ == nullptr) {
        Batch& batch = StartBatch();
        // Made once per batch, zero-filled; afterwards each record holds what the record
        // decoded into it an earlier batch ago.
        if (batch.own.size() != recordsPerBatch_) batch.own.resize(recordsPerBatch_);
        filling_ = &batch;
        filled_ = 0;
    }
    // The same record comes back until RecordDecoded moves filled_ on.
    return &filling_->own[filled_];
}

void OrderedBatchWriter::RecordDecoded()
{
    // Without a batch being filled there is nothing to count, so the call does nothing.
    if (filling_ == nullptr) return;
    if (++filled_ == recordsPerBatch_) QueueFilling();
}

void OrderedBatchWriter::QueueFilling()
{
    if (filling_ == nullptr) return;
    // Only the decoded records are rendered, so a partial batch queued early by Lend, WriteNow or
    // Finish renders just filled_ records.
    filling_->records = std::span<const TelemetryRecord>(filling_->own.data(), filled_);
    Queue(*filling_);
    filling_ = nullptr;
    filled_ = 0;
}

void OrderedBatchWriter::Lend(std::span<const TelemetryRecord> records)
{
    // The partly filled batch is queued first so it takes the lower sequence number and its lines
    // precede the lent run's.
    QueueFilling();
    Batch& batch = StartBatch();
    batch.records = records;
    Queue(batch);
}

bool OrderedBatchWriter::WriteNow(std::string_view bytes)
{
    // Everything given before is written first, so the header bytes land after the lines that came
    // before them.
    WriteAllGiven();
    if (!failed_ && !bytes.empty() &&
        device_.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        failed_ = true;
        failure_ = device_.errorString().toStdString();
    }
    return !failed_;
}

bool OrderedBatchWriter::Finish()
{
    WriteAllGiven();
    return !failed_;
}

void OrderedBatchWriter::WriteAllGiven()
{
    QueueFilling();
    std::unique_lock lock(mutex_);
    while (nextToWrite_ < nextSequence_) Advance(lock);
}

OrderedBatchWriter::Batch& OrderedBatchWriter::StartBatch()
{
    std::unique_lock lock(mutex_);
    Batch& batch = BatchOf(nextSequence_);
    // The batch that used it last, so many batches ago, must be written first.
    while (batch.state != State::Free) Advance(lock);
    batch.state = State::Filling;
    batch.sequence = nextSequence_++;
    return batch;
}

void OrderedBatchWriter::Queue(Batch& batch)
{
    {
        const std::lock_guard lock(mutex_);
        batch.state = State::Queued;
    }
    // If every worker is busy, or there is none, the caller's own Advance renders the batch
    // instead.
    workAvailable_.notify_one();
}

void OrderedBatchWriter::Advance(std::unique_lock<std::mutex>& lock)
{
    Batch& oldest = BatchOf(nextToWrite_);
    if (oldest.state == State::Rendered) {
        // The device write runs without the lock so workers keep rendering meanwhile; only the
        // caller's thread ever gets here.
        lock.unlock();
        Write(oldest);
        lock.lock();
        // The slot is freed only after its write, so StartBatch waiting on it can reuse it.
        oldest.state = State::Free;
        ++nextToWrite_;
        return;
    }
    // Rather than wait, the caller's thread renders what no worker has taken yet.
    if (Batch* queued = OldestQueued()) {
        // This may render a batch later than the oldest unwritten one; the caller's loop calls
        // Advance again.
        RenderOn(*renderers_.front(), *queued, lock);
        return;
    }
    // The oldest is being rendered by a worker and nothing is queued; a worker's notify_all after
    // rendering wakes this, and a spurious wake just loops.
    batchRendered_.wait(lock);
}

OrderedBatchWriter::Batch* OrderedBatchWriter::OldestQueued()
{
    Batch* oldest = nullptr;
    for (Batch& batch : batches_) {
        if (batch.state == State::Queued && (oldest == nullptr || batch.sequence < oldest->sequence)) oldest = &batch;
    }
    return oldest;
}

void OrderedBatchWriter::RenderOn(BatchRenderer& renderer, Batch& batch, std::unique_lock<std::mutex>& lock)
{
    // Marked while the lock is still held so no other thread picks the same batch.
    batch.state = State::Rendering;
    lock.unlock();
    // The slot's lines and error are from its previous batch and are reset before rendering.
    batch.lines.Clear();
    batch.error = nullptr;
    try {
        renderer.Render(batch.records, batch.lines);
    } catch (...) {
        // The exception is kept and reported by Write, so the failure surfaces in batch order.
        batch.error = std::current_exception();
    }
    lock.lock();
    batch.state = State::Rendered;
}

void OrderedBatchWriter::WorkerLoop(BatchRenderer& renderer)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [this] { return stopping_ || OldestQueued() != nullptr; });
        // stopping_ wins over queued work: a stopping worker takes no new batch.
        if (stopping_) return;
        RenderOn(renderer, *OldestQueued(), lock);
        batchRendered_.notify_all();
    }
}

void OrderedBatchWriter::Write(Batch& batch)
{
    // Once failed, later batches are skipped without writing.
    if (failed_) return;
    if (batch.error) {
        failed_ = true;
        try {
            std::rethrow_exception(batch.error);
        } catch (const std::exception& error) {
            failure_ = error.what();
        } catch (...) {
            // An exception not derived from std::exception has no text of its own, so a fixed one
            // is used.
            failure_ = "the export's lines could not be made";
        }
        return;
    }
    const auto size = static_cast<qint64>(batch.lines.Size());
    // A short write counts as a failure, with the device's own error text.
    if (size != 0 && device_.write(batch.lines.Data(), size) != size) {
        failed_ = true;
        failure_ = device_.errorString().toStdString();
    }
}

WriteEnd WriteTableLines(OrderedBatchWriter& writer, const RecordTable& table, const YieldToWindow& yieldToWindow)
{
    for (std::uint32_t r = 1; r <= table.Count() && !writer.Failed();) {
        // Records are numbered from 1; each chunk asks for at most 256 of those left, e.g. 600
        // records give 256, 256 and 88. ContiguousSlots may give fewer, and r moves on by what it
        // gave.
        const auto run = table.ContiguousSlots(r, std::min(kExportRecordsPerBatch, table.Count() - r + 1));
        writer.Lend(run);
        r += static_cast<std::uint32_t>(run.size());
        // Returning here skips Finish, so batches not yet written are left to the writer.
        if (yieldToWindow && yieldToWindow() == YieldAnswer::Abandon) return WriteEnd::Abandoned;
    }
    return writer.Finish() ? WriteEnd::Finished : WriteEnd::Failed;
}

}  // namespace qav1
