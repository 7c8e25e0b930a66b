/*
 * Sends line-protocol points from the disk queue to InfluxDB on a thread of its own. Add, on the
 * caller's thread, appends to the queue under mutex_ and wakes the thread; Run waits until a batch
 * is due, takes it from the queue head, and drops the lock while Send posts it. Send acts on
 * InfluxDB's verdict: it may halve the batch (Split), cut out named lines and send the rest, or
 * leave the batch for a retry, and Settle moves the queue head and the counts. The queue, totals,
 * flags and maxLines_ are guarded by mutex_; wake_ rouses the thread, and settled_ rouses Add and
 * Drain, which wait for progress.
 */
#include "influx_writer.h"

#include "influx_answer.h"
#include "quoted_name.h"

#include <algorithm>

namespace qav1 {

namespace {

using Clock = std::chrono::steady_clock;

std::string Points(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " point" : " points"); }

// Where the lines of bytes are cut in two halves of whole lines.
std::size_t MiddleCut(std::string_view bytes, std::uint64_t lines)
{
    std::size_t cut = 0;
    // Steps past lines/2 LFs. For example, "a\nb\nc\n" with 3 lines takes one step, so cut is 2
    // and the halves are "a\n" and "b\nc\n".
    for (std::uint64_t k = 0; k < lines / 2; ++k) cut = bytes.find('\n', cut) + 1;
    return cut;
}

// The bytes are whole lines, so the count of LFs is the count of lines.
std::uint64_t LinesIn(std::string_view bytes) { return static_cast<std::uint64_t>(std::ranges::count(bytes, '\n')); }

}  // namespace

std::unique_ptr<InfluxWriter> InfluxWriter::Start(InfluxWriterOptions options, InfluxNotice notice, std::string& whyNot)
{
    std::string why;
    // The queue is opened before anything else, so a queue that cannot be used starts no thread;
    // whyNot is then the quoted path followed by the queue's reason.
    std::unique_ptr<InfluxQueue> queue = InfluxQueue::Open(options.queuePath, options.queueLimitBytes, why);
    if (!queue) {
        whyNot = "queue " + QuotedName(options.queuePath) + ": " + why;
        return nullptr;
    }
    return std::unique_ptr<InfluxWriter>(new InfluxWriter(std::move(options), std::move(notice), std::move(queue)));
}

InfluxWriter::InfluxWriter(InfluxWriterOptions options, InfluxNotice notice, std::unique_ptr<InfluxQueue> queue)
    : options_(std::move(options)), notice_(std::move(notice)), queue_(std::move(queue)), maxLines_(options_.batchLines)
{
    poster_ = std::make_unique<HttpPoster>(options_.endpoint.writeUrl, options_.endpoint.token,
                                           options_.requestTimeoutSeconds, stop_);
    // Points an earlier run left are sent at once.
    oldest_ = Clock::now() - options_.batchAge;
    // oldest_ was set batchAge in the past, so ReadyToSend holds on Run's first pass and points
    // left in the queue go out without waiting for the batch age.
    if (queue_->Lines() > 0) {
        Say(Points(queue_->Lines()) + " left by an earlier run in " + QuotedName(queue_->Path()) + " are sent first");
    }
    // The thread starts only after queue_, poster_ and oldest_ are set, because Run reads them at
    // once.
    thread_ = std::thread(&InfluxWriter::Run, this);
}

InfluxWriter::~InfluxWriter()
{
    {
        const std::lock_guard lock(mutex_);
        // stop_ is set under the mutex so that Run cannot test its wait predicate, miss the change
        // and then sleep. Send also checks stop_ when Post returns.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void InfluxWriter::Say(const std::string& text) const
{
    if (notice_) notice_(text);
}

void InfluxWriter::Add(std::string_view lines, std::uint64_t count)
{
    // A call with no lines leaves the queue and the clock untouched.
    if (count == 0) return;
    std::unique_lock lock(mutex_);
    // Waiting is skipped while full_ is set, so after one full spell new points are dropped at
    // once until an add succeeds. The loop runs while the queue holds bytes and the new lines
    // would pass the limit. It ends when sending halts, or when InfluxDB is failing and has taken
    // nothing for drainPatience.
    if (options_.waitWhenFull && !full_) {
        // Patience is counted from this call, not from an older success.
        lastProgress_ = Clock::now();
        while (queue_->Bytes() > 0 && queue_->Bytes() + lines.size() > options_.queueLimitBytes && !totals_.halted &&
               !(failing_ && Clock::now() - lastProgress_ >= options_.drainPatience)) {
            // Sends at once what it holds, as a drain does.
            draining_ = true;
            wake_.notify_all();
            settled_.wait_for(lock, std::chrono::milliseconds(200));
        }
        draining_ = false;
    }
    // This is read before the add so that oldest_ marks the time of the batch's first line.
    const bool wasEmpty = queue_->Lines() == 0;
    switch (queue_->Add(lines, count)) {
    case InfluxQueue::Added::Queued:
        if (wasEmpty) oldest_ = Clock::now();
        if (full_) full_ = false;
        // The thread sets its clock by the first line, and sends a full batch at once.
        if (wasEmpty || queue_->Lines() >= maxLines_) wake_.notify_all();
        return;
    case InfluxQueue::Added::Full:
        // Dropped points are counted every time, but the notice is given only once per full spell.
        totals_.notQueued += count;
        if (!full_) {
            full_ = true;
            Say("queue " + QuotedName(queue_->Path()) + " is full (" + Points(queue_->Lines()) +
                " wait in it): new points are dropped and counted until InfluxDB takes some");
        }
        return;
    case InfluxQueue::Added::Failed:
        totals_.notQueued += count;
        Say(Points(count) + " not queued in " + QuotedName(queue_->Path()) + ": " + queue_->Failure());
        return;
    }
}

// For example, with maxLines_ 5000, 12 lines whose first waited 1.2 s, and batchAge 1 s, this
// holds; with 0.5 s of waiting and no drain, it does not.
bool InfluxWriter::ReadyToSend(Clock::time_point now) const
{
    const std::uint64_t lines = queue_->Lines();
    return lines > 0 && (lines >= maxLines_ || draining_ || now - oldest_ >= options_.batchAge);
}

void InfluxWriter::Run()
{
    // The retry pause doubles after each TryAgain and goes back to firstRetry on success: 500,
    // 1000, 2000 ms, and so on, up to longestRetry.
    auto pause = options_.firstRetry;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (totals_.halted) {
            // Once halted, the thread only waits for stop; the points stay in the queue for a
            // later run.
            wake_.wait(lock, [this] { return stop_.load(); });
            break;
        }
        if (!ReadyToSend(Clock::now())) {
            if (queue_->Lines() > 0) {
                // A wake from Add or a spurious wake just leads back, through continue, to
                // ReadyToSend.
                wake_.wait_until(lock, oldest_ + options_.batchAge);
            } else {
                wake_.wait(lock);
            }
            continue;
        }
        InfluxQueue::Batch batch;
        if (!queue_->Take(maxLines_, options_.batchBytes, batch)) {
            Say("queue " + QuotedName(queue_->Path()) + " cannot be read: " + queue_->Failure());
            totals_.halted = true;
            totals_.lastFailure = queue_->Failure();
            settled_.notify_all();
            continue;
        }
        // Other callers can add, drain and read totals while the request is in flight; the batch
        // holds its own copy of the bytes.
        lock.unlock();
        const Sent sent = Send(batch.bytes, batch.lines, batch.end, batch.lines);
        lock.lock();
        switch (sent) {
        case Sent::Done:
            pause = options_.firstRetry;
            if (failing_) {
                failing_ = false;
                Say("InfluxDB at " + options_.endpoint.shown + " takes points again");
            }
            break;
        case Sent::TryAgain:
            // The batch was not settled, so the queue head has not moved and the next Take returns
            // the same lines, perhaps fewer if maxLines_ shrank. The pause can be cut short by
            // stop.
            wake_.wait_for(lock, pause, [this] { return stop_.load(); });
            pause = std::min(pause * 2, options_.longestRetry);
            break;
        case Sent::Halt: totals_.halted = true; break;
        case Sent::Stopped: break;
        }
        // Wakes Add and Drain so they check the queue and progress again.
        settled_.notify_all();
    }
}

void InfluxWriter::Settle(std::uint64_t end, std::uint64_t consumed, std::uint64_t written, std::uint64_t refused)
{
    const std::lock_guard lock(mutex_);
    // A failure to move the head is only reported; the counts below are still added.
    if (consumed > 0 && !queue_->Done(end, consumed)) Say("queue " + QuotedName(queue_->Path()) + ": " + queue_->Failure());
    // When the queue empties, its offsets start again from the top, so the retry mark must restart
    // too, or lines later written at lower offsets would never be counted.
    if (queue_->Lines() == 0) retriedEnd_ = 0;
    totals_.written += written;
    totals_.refused += refused;
    // Drain and a waiting Add judge patience by this time.
    if (written + refused > 0) lastProgress_ = Clock::now();
    settled_.notify_all();
}

// Counts each queued line once across repeated failed attempts on the same region. For example, a
// try of [100,300) with retriedEnd_ 0 counts every line and sets 300; a retry of [100,200) counts
// nothing; a retry of [100,400) counts only the lines in its last 100 bytes.
void InfluxWriter::CountRetried(std::string_view bytes, std::uint64_t end)
{
    const std::lock_guard lock(mutex_);
    const std::uint64_t start = end - bytes.size();
    if (end <= retriedEnd_) return;
    const std::uint64_t from = retriedEnd_ > start ? retriedEnd_ - start : 0;
    totals_.retried += LinesIn(bytes.substr(from));
    retriedEnd_ = end;
}

InfluxWriter::Sent InfluxWriter::Split(std::string_view bytes, std::uint64_t lines, std::uint64_t end,
                                       std::uint64_t consumed)
{
    const std::size_t cut = MiddleCut(bytes, lines);
    // For example, 5 own lines split into 2 and 3. If consumed is 7 because two named lines were
    // cut out before, the first half settles 0 and the second half settles all 7.
    const std::uint64_t first = lines / 2;
    const std::string_view second = bytes.substr(cut);
    // Where the first half's lines end in the queue, when the halves are the queue's own
    // lines; otherwise (lines taken out) the queue moves only once the whole is sent.
    const bool own = consumed == lines;
    const Sent sent = Send(bytes.substr(0, cut), first, end - second.size(), own ? first : 0);
    // The second half is sent only after the first is done. On TryAgain, Run takes the lines again
    // from the head, which is already past a settled first half.
    if (sent != Sent::Done) return sent;
    return Send(second, lines - first, end, own ? lines - first : consumed);
}

InfluxWriter::Sent InfluxWriter::Send(std::string_view bytes, std::uint64_t lines, std::uint64_t end,
                                      std::uint64_t consumed)
{
    const HttpAnswer answer = poster_->Post(bytes);
    // After stop nothing is settled, so the lines stay queued for the next run.
    if (stop_) return Sent::Stopped;
    // Status 0 means no HTTP answer came, so the connection's failure is the message.
    const std::string message = answer.status == 0 ? answer.failure : InfluxMessage(answer.body);
    const std::string status = answer.status == 0 ? std::string() : "HTTP " + std::to_string(answer.status) + ": ";
    switch (VerdictOf(answer.status)) {
    case InfluxVerdict::Accepted:
        Settle(end, consumed, lines, 0);
        return Sent::Done;
    case InfluxVerdict::TooLarge: {
        // A single point that is too large is refused and settled, so it cannot block the queue
        // head forever.
        if (lines == 1) {
            Say("InfluxDB at " + options_.endpoint.shown + " refused a point larger than it takes: " + status + message);
            Settle(end, consumed, 0, 1);
            return Sent::Done;
        }
        {
            const std::lock_guard lock(mutex_);
            // The lower limit also holds for later batches. For example, a 413 on 5000 lines makes
            // 2500, and never less than 1.
            maxLines_ = std::max<std::uint64_t>(1, std::min(maxLines_, lines / 2));
        }
        return Split(bytes, lines, end, consumed);
    }
    case InfluxVerdict::Refused:
    case InfluxVerdict::PartlyRefused: {
        // With a partial write, InfluxDB stored the rest, so the whole batch is settled. The
        // refused count parsed from the message is capped at the batch's line count.
        if (message.find("partial write") != std::string::npos) {
            const std::uint64_t refused = std::min(RefusedCount(message), lines);
            Say("InfluxDB at " + options_.endpoint.shown + " refused " + Points(refused) + " of " +
                std::to_string(lines) + ", stored the others: " + status + message);
            Settle(end, consumed, lines - refused, refused);
            return Sent::Done;
        }
        // The rebuild copies the bytes between named offsets in the order given, skipping each
        // named line through its LF. The refused lines are counted now, and the head moves only
        // when the rest settles with the same end and consumed.
        const std::vector<std::size_t> named = NamedLines(message, bytes);
        if (!named.empty() && named.size() < lines) {
            Say("InfluxDB at " + options_.endpoint.shown + " refused " + Points(named.size()) + " of " +
                std::to_string(lines) + ", the others are sent again: " + status + message);
            std::string rest;
            std::size_t from = 0;
            for (const std::size_t at : named) {
                rest.append(bytes.substr(from, at - from));
                from = bytes.find('\n', at) + 1;
            }
            rest.append(bytes.substr(from));
            {
                const std::lock_guard lock(mutex_);
                totals_.refused += named.size();
            }
            return Send(rest, lines - named.size(), end, consumed);
        }
        // A refusal that names no lines, or names all of them, is narrowed down by halving until
        // single lines are refused one by one.
        if (lines > 1) return Split(bytes, lines, end, consumed);
        Say("InfluxDB at " + options_.endpoint.shown + " refused a point: " + status + message);
        Settle(end, consumed, 0, 1);
        return Sent::Done;
    }
    case InfluxVerdict::TryAgain: {
        CountRetried(bytes, end);
        const std::lock_guard lock(mutex_);
        totals_.lastFailure = status + message;
        // A send that was cut off also shrinks later batches, as a 413 does.
        if (answer.sendCutOff && lines > 1) maxLines_ = std::max<std::uint64_t>(1, std::min(maxLines_, lines / 2));
        if (!failing_) {
            failing_ = true;
            Say("InfluxDB at " + options_.endpoint.shown + " does not take points now (" + status + message +
                "); they wait in " + QuotedName(queue_->Path()) + " and are sent again");
        }
        return Sent::TryAgain;
    }
    case InfluxVerdict::Halt: {
        // Nothing is settled; Run sets halted on Sent::Halt, and the points wait in the queue.
        const std::lock_guard lock(mutex_);
        totals_.lastFailure = status + message;
        Say("InfluxDB at " + options_.endpoint.shown + " refuses the writes: " + status + message + "; " +
            Points(queue_->Lines()) + " wait in " + QuotedName(queue_->Path()) + " for a later run");
        return Sent::Halt;
    }
    }
    // Any verdict not handled above is treated as a halt.
    return Sent::Halt;
}

void InfluxWriter::Drain()
{
    std::unique_lock lock(mutex_);
    // draining_ makes ReadyToSend send partial batches without waiting for batchAge.
    draining_ = true;
    lastProgress_ = Clock::now();
    wake_.notify_all();
    while (queue_->Lines() > 0 && !totals_.halted) {
        // Patience counts only while attempts are failing; a slow but working InfluxDB is waited
        // for until the queue is empty.
        if (failing_ && Clock::now() - lastProgress_ >= options_.drainPatience) break;
        settled_.wait_for(lock, std::chrono::milliseconds(200));
    }
    draining_ = false;
}

InfluxTotals InfluxWriter::TakeTotals()
{
    const std::lock_guard lock(mutex_);
    // halted and lastFailure are copied as they are now; the counts become differences from
    // taken_, which starts at zero, so the first call counts from the start.
    InfluxTotals since = totals_;
    since.waiting = queue_->Lines();
    since.written -= taken_.written;
    since.retried -= taken_.retried;
    since.refused -= taken_.refused;
    since.notQueued -= taken_.notQueued;
    taken_ = totals_;
    return since;
}

InfluxTotals InfluxWriter::Totals() const
{
    const std::lock_guard lock(mutex_);
    InfluxTotals totals = totals_;
    totals.waiting = queue_->Lines();
    return totals;
}

}  // namespace qav1
