#pragma once

#include "raw_frame_store.h"
#include "record_model.h"
#include "record_source.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qav1 {

// The records the window shows: the table's, with their frames, while a capture or a link
// fills it, or an archive's, kept as frames and decoded as they are shown. Every command
// that puts records on display says which; the main window, its tool windows, the limits
// and the TLM report read them here.
class WindowRecords final : public RecordSource {
public:
    explicit WindowRecords(const RecordTable& table) : table_(table, &tableFrames_) {}

    // The frames of the table's records: a run into the table keeps them here.
    RawFrameStore& TableFrames() { return tableFrames_; }

    // The table's records are shown from now on: a run into the table begins.
    void ShowTable() { fromArchive_ = false; }
    // An archive's records, read whole, are shown from now on; the archive shown before
    // is dropped.
    void ShowArchive(std::unique_ptr<FrameRecords> records)
    {
        archive_ = records ? std::move(records) : std::make_unique<FrameRecords>();
        fromArchive_ = true;
    }
    bool ShowsArchive() const { return fromArchive_; }

    std::uint32_t Count() const override { return Shown().Count(); }
    std::uint32_t Readable() const override { return Shown().Readable(); }
    const TelemetryRecord& Record(std::uint32_t k, TelemetryRecord& scratch) const override
    {
        return Shown().Record(k, scratch);
    }
    void AppendEntryValues(int entry, std::uint32_t first, std::uint32_t last,
                           std::vector<double>& out) const override
    {
        Shown().AppendEntryValues(entry, first, last, out);
    }
    void AppendReceptionTimes(std::uint32_t first, std::uint32_t last, std::vector<double>& out) const override
    {
        Shown().AppendReceptionTimes(first, last, out);
    }
    std::span<const std::uint8_t> FrameOf(std::uint32_t k) const override { return Shown().FrameOf(k); }

private:
    const RecordSource& Shown() const
    {
        if (fromArchive_) return *archive_;
        return table_;
    }

    RawFrameStore tableFrames_;
    TableRecords table_;
    std::unique_ptr<FrameRecords> archive_ = std::make_unique<FrameRecords>();
    bool fromArchive_ = false;
};

}  // namespace qav1
