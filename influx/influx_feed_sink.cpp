/*
 * Feeds decoded records to an InfluxWriter as line-protocol text. The single record that
 * NextRecord hands out is reused: RecordDecoded renders it onto a pending buffer and counts it.
 * The buffer and its count go to the writer when it reaches 256 KiB, after each reader step, and
 * at Finish. Finish then drains the writer and turns its totals into the run's outcome.
 */
#include "influx_feed_sink.h"

#include "quoted_name.h"

namespace qav1 {

namespace {

// The rendered lines are handed on once they take this much, or after the reader's step.
constexpr std::size_t kHandBytes = 256 * 1024;

}  // namespace

InfluxFeedSink::InfluxFeedSink(InfluxWriter& writer, const std::string& station)
    : writer_(writer), renderer_(station)
{
}

void InfluxFeedSink::RecordDecoded()
{
    renderer_.AppendRecord(lines_, record_);
    ++count_;
    // The size is checked after appending, so one hand-over can exceed 256 KiB by up to one
    // record's line.
    if (lines_.size() >= kHandBytes) Hand();
}

void InfluxFeedSink::ReadTo(std::uint64_t /*bytesRead*/) { Hand(); }

// The text and its point count are handed together and reset together, so the writer's counts
// match the lines it holds.
void InfluxFeedSink::Hand()
{
    writer_.Add(lines_, count_);
    lines_.clear();
    count_ = 0;
}

ExportOutcome InfluxFeedSink::Finish(const std::string& /*capturePath*/, const ExportContext& /*context*/)
{
    Hand();
    writer_.Drain();
    const InfluxTotals totals = writer_.TakeTotals();
    const std::string& queue = writer_.Options().queuePath;
    ExportOutcome outcome;
    // Success needs no point waiting, refused or unqueued. When points wait, the reason names the
    // queue and appends the writer's last failure if there is one.
    outcome.written = totals.waiting == 0 && totals.refused == 0 && totals.notQueued == 0;
    outcome.path = writer_.Options().endpoint.shown;
    outcome.detail = InfluxCountsText(totals, queue);
    if (totals.waiting > 0) {
        outcome.reason = std::to_string(totals.waiting) + " points wait in " + QuotedName(queue) +
                         " for the next run" + (totals.lastFailure.empty() ? "" : ": " + totals.lastFailure);
    } else if (!outcome.written) {
        outcome.reason = "not every point was stored";
    }
    return outcome;
}

std::string InfluxCountsText(const InfluxTotals& totals, const std::string& queuePath)
{
    std::string text = std::to_string(totals.written) + " points written, " + std::to_string(totals.retried) +
                       " retried, " + std::to_string(totals.refused) + " refused";
    if (totals.waiting > 0) text += ", " + std::to_string(totals.waiting) + " waiting in " + QuotedName(queuePath);
    if (totals.notQueued > 0) text += ", " + std::to_string(totals.notQueued) + " not queued";
    return text;
}


}  // namespace qav1
