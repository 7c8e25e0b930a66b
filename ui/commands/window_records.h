#pragma once

#include "raw_frame_store.h"
#include "record_model.h"
#include "record_source.h"

#include <cstdint>
#include <vector>

namespace qav1 {

// The records the window shows and their frames: the table's records while a capture or a
// link fills it, an archive's kept as frames, decoded as they are shown. Every command that
// puts records on display says which; the main window, its tool windows, the limits and
// the TLM report read them here.
class WindowRecords final : public RecordSource {
public:
    explicit WindowRecords(const RecordTable& table) : table_(table) {}

    // Each record's frame, for "Raw Frame": a run into the table keeps them here too.
    RawFrameStore& Frames() { return frames_; }
    const RawFrameStore& Frames() const { return frames_; }

    // The table's records are shown from now on: a run into the table begins.
    void ShowTable() { fromFrames_ = false; }
    // An archive's records are shown from now on: none until the caller adds them.
    FrameRecords& ShowFrames()
    {
        archive_.Clear();
        fromFrames_ = true;
        return archive_;
    }
    bool ShowsFrames() const { return fromFrames_; }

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

private:
    const RecordSource& Shown() const
    {
        if (fromFrames_) return archive_;
        return table_;
    }

    TableRecords table_;
    RawFrameStore frames_;
    FrameRecords archive_{frames_};
    bool fromFrames_ = false;
};

}  // namespace qav1
