/*
 * Fills value and time series for readers of records, either by reading a table's decoded slots in
 * place or by decoding kept frames on demand. The base AppendEntryValues goes through the virtual
 * Record with one scratch record, while TableRecords reads its slots directly. FrameRecords copies
 * only the entry's field bytes from its frame store into a buffer and decodes that one entry.
 * FrameRecords keeps reception times in a vector parallel to its frame store, so Add reserves room
 * and keeps the frame before it pushes the time, and both stay at Count().
 */
#include "record_source.h"

#include "frame_layout.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace qav1 {

void RecordSource::AppendEntryValues(int entry, std::uint32_t first, std::uint32_t last,
                                     std::vector<double>& out) const
{
    TelemetryRecord scratch;
    // The k >= first test ends the loop if k wraps past the largest uint32, so last = 4294967295
    // still stops.
    for (std::uint32_t k = first; k <= last && k >= first; ++k) out.push_back(EntryValue(Record(k, scratch), entry));
}

// The table's slots are read in place, without a virtual call a record.
void TableRecords::AppendEntryValues(int entry, std::uint32_t first, std::uint32_t last,
                                     std::vector<double>& out) const
{
    for (std::uint32_t k = first; k <= last && k >= first; ++k) out.push_back(EntryValue(table_.Slot(k), entry));
}

void TableRecords::AppendReceptionTimes(std::uint32_t first, std::uint32_t last, std::vector<double>& out) const
{
    for (std::uint32_t k = first; k <= last && k >= first; ++k) {
        const TelemetryRecord& record = table_.Slot(k);
        out.push_back(record.hasReceptionTime ? static_cast<double>(record.receptionMs)
                                              : std::numeric_limits<double>::quiet_NaN());
    }
}

void FrameRecords::Clear() { receptions_.clear(); }

bool FrameRecords::Add(const FrameBuffer& buffer, std::optional<std::uint64_t> receivedMs)
{
    try {
        // Grown here rather than in push_back, so that running out is an answer, not a throw.
        if (receptions_.size() == receptions_.capacity()) receptions_.reserve(std::max<std::size_t>(4096, 2 * receptions_.size()));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // The frame is kept before the time is pushed, so a failed Keep leaves Count() unchanged, and
    // the push_back below cannot throw after the reserve.
    if (!frames_.Keep(Count() + 1, buffer)) return false;
    receptions_.push_back(receivedMs.value_or(kNotReceived));
    return true;
}

void FrameRecords::Place(std::uint32_t k, FrameBuffer& buffer) const
{
    // Kept with its closing FEND, which PutFrame puts back.
    const auto frame = frames_.Find(k);
    PutFrame(buffer, frame.front(), frame.subspan(1, kBeaconContentBytes - 1));
}

const TelemetryRecord& FrameRecords::Record(std::uint32_t k, TelemetryRecord& scratch) const
{
    FrameBuffer buffer;
    Place(k, buffer);
    DecodeFrame(buffer, scratch);
    // kNotReceived marks a record added without a time, and it becomes an empty optional here.
    const std::uint64_t received = receptions_[k - 1];
    SetReceptionTime(scratch, received == kNotReceived ? std::nullopt : std::optional(received));
    return scratch;
}

void FrameRecords::AppendEntryValues(int entry, std::uint32_t first, std::uint32_t last,
                                     std::vector<double>& out) const
{
    if (!IsEntry(entry)) {
        RecordSource::AppendEntryValues(entry, first, last, out);
        return;
    }
    // Only the entry's own field is placed in the buffer: one to four bytes a record.
    const LayoutRow& row = FrameLayout()[static_cast<std::size_t>(entry - kFirstEntry)];
    // The kept frame starts at slot kFirstSlot, so the field's slot minus kFirstSlot is its offset
    // in the kept bytes.
    const auto offset = static_cast<std::size_t>(row.firstByte - FrameBuffer::kFirstSlot);
    const auto width = static_cast<std::size_t>(FieldWidth(row.reader));
    FrameBuffer buffer;
    TelemetryRecord record;
    for (std::uint32_t k = first; k <= last && k >= first; ++k) {
        std::copy_n(frames_.Find(k).data() + offset, width, buffer.Slots() + row.firstByte);
        // The buffer and record are reused for every record; only the field's bytes are rewritten
        // each time.
        DecodeOneEntry(buffer, entry, record);
        out.push_back(EntryValue(record, entry));
    }
}

void FrameRecords::AppendReceptionTimes(std::uint32_t first, std::uint32_t last, std::vector<double>& out) const
{
    for (std::uint32_t k = first; k <= last && k >= first; ++k) {
        const std::uint64_t received = receptions_[k - 1];
        out.push_back(received == kNotReceived ? std::numeric_limits<double>::quiet_NaN()
                                               : static_cast<double>(received));
    }
}

}  // namespace qav1
