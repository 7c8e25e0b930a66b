#pragma once

#include "frame_buffer.h"
#include "raw_frame_store.h"
#include "record_model.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace qav1 {

// Records 1..Count() as a reader that shows them sees them: held decoded in a table (a
// capture, a link), or kept as their frames and decoded when asked (an archive, whose
// million records would take five times the memory decoded).
class RecordSource {
public:
    virtual ~RecordSource() = default;

    virtual std::uint32_t Count() const = 0;

    // Records 1..Readable() can be read: a table's slots above the count too, which keep
    // what an earlier run left in them.
    virtual std::uint32_t Readable() const { return Count(); }

    // Record k, 1 <= k <= Readable(): a reference into the source, or scratch filled with it.
    // The reference is good while scratch is and until the source changes.
    virtual const TelemetryRecord& Record(std::uint32_t k, TelemetryRecord& scratch) const = 0;

    // Appends the value of entry i (as EntryValue gives it) of records first..last to out.
    virtual void AppendEntryValues(int entry, std::uint32_t first, std::uint32_t last,
                                   std::vector<double>& out) const;

    // Appends the reception time of records first..last to out, in milliseconds since
    // 1970; NaN for a record without one.
    virtual void AppendReceptionTimes(std::uint32_t first, std::uint32_t last, std::vector<double>& out) const = 0;

    // The bytes record k was decoded from (slots 1..253 of the frame buffer), or none
    // where they were not kept.
    virtual std::span<const std::uint8_t> FrameOf(std::uint32_t k) const
    {
        static_cast<void>(k);
        return {};
    }

    // Record k, or nullptr for a number outside 1..Readable().
    const TelemetryRecord* Find(std::uint32_t k, TelemetryRecord& scratch) const
    {
        return k >= 1 && k <= Readable() ? &Record(k, scratch) : nullptr;
    }
};

// The records 1..Count() of a table, read in place, with the frames kept beside it (if any).
class TableRecords final : public RecordSource {
public:
    explicit TableRecords(const RecordTable& table, const RawFrameStore* frames = nullptr)
        : table_(table), frames_(frames)
    {
    }

    std::uint32_t Count() const override { return table_.Count(); }
    std::uint32_t Readable() const override { return table_.SlotsCreated(); }
    const TelemetryRecord& Record(std::uint32_t k, TelemetryRecord&) const override { return table_.Slot(k); }
    void AppendEntryValues(int entry, std::uint32_t first, std::uint32_t last,
                           std::vector<double>& out) const override;
    void AppendReceptionTimes(std::uint32_t first, std::uint32_t last, std::vector<double>& out) const override;
    std::span<const std::uint8_t> FrameOf(std::uint32_t k) const override
    {
        return frames_ != nullptr ? frames_->Find(k) : std::span<const std::uint8_t>{};
    }

private:
    const RecordTable& table_;
    const RawFrameStore* frames_;
};

// Records kept as their frames and their reception times, decoded by the frame layout
// when asked: 253 bytes and a time a record instead of a decoded record's 1,224.
class FrameRecords final : public RecordSource {
public:
    // No records; the frames kept stay until overwritten, as a table's slots do.
    void Clear();

    // Keeps slots 1..253 of buffer (a frame as the reader leaves it, closing FEND
    // included) as record Count() + 1, received at receivedMs. False, and nothing kept,
    // when memory has run out.
    bool Add(const FrameBuffer& buffer, std::optional<std::uint64_t> receivedMs);

    std::uint32_t Count() const override { return static_cast<std::uint32_t>(receptions_.size()); }
    const TelemetryRecord& Record(std::uint32_t k, TelemetryRecord& scratch) const override;
    void AppendEntryValues(int entry, std::uint32_t first, std::uint32_t last,
                           std::vector<double>& out) const override;
    void AppendReceptionTimes(std::uint32_t first, std::uint32_t last, std::vector<double>& out) const override;
    std::span<const std::uint8_t> FrameOf(std::uint32_t k) const override
    {
        return k <= Count() ? frames_.Find(k) : std::span<const std::uint8_t>{};
    }

private:
    static constexpr std::uint64_t kNotReceived = std::numeric_limits<std::uint64_t>::max();

    // Places frame k in buffer as the reader left it.
    void Place(std::uint32_t k, FrameBuffer& buffer) const;

    RawFrameStore frames_;
    std::vector<std::uint64_t> receptions_;  // per record; kNotReceived for none
};

}  // namespace qav1
