#pragma once

#include "raw_frame_store.h"
#include "record_model.h"
#include "record_source.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace qav1 {

// The records the window shows: the table's, with their frames, while a capture or a link
// fills it, or an archive's, kept as frames and decoded as they are shown. Every command
// that puts records on display says which (through OnDisplay); the main window, its tool
// windows, the limits and the TLM report read them here. While the table is filled anew
// for another source, the records it held stay on display, set aside (HoldTable), until
// that source shows its own (ShowTable) or has nothing to show (GiveBackTable).
class WindowRecords final : public RecordSource {
public:
    explicit WindowRecords(const RecordTable& table) : table_(table, &tableFrames_) {}

    // The frames of the table's records: a run into the table keeps them here.
    RawFrameStore& TableFrames() { return tableFrames_; }

    // The table's records are shown from now on; records set aside, and an archive shown
    // before, are dropped.
    void ShowTable()
    {
        shown_ = Shown::Table;
        DropHeld();
        archive_ = std::make_unique<FrameRecords>();
    }
    // An archive's records, read whole, are shown from now on; the archive or the records
    // shown before are dropped.
    void ShowArchive(std::unique_ptr<FrameRecords> records)
    {
        archive_ = records ? std::move(records) : std::make_unique<FrameRecords>();
        shown_ = Shown::Archive;
        DropHeld();
    }
    bool ShowsArchive() const { return shown_ == Shown::Archive; }

    // table is about to be filled anew: the records it holds, when they are the ones on
    // display, are moved aside with their frames and stay on display. table is the one
    // this object was made over.
    void HoldTable(RecordTable& table)
    {
        if (shown_ != Shown::Table) return;
        std::swap(table, heldTable_);
        std::swap(tableFrames_, heldFrames_);
        shown_ = Shown::Held;
    }
    // The records set aside go back into table, which shows them as before.
    void GiveBackTable(RecordTable& table)
    {
        if (shown_ != Shown::Held) return;
        std::swap(table, heldTable_);
        std::swap(tableFrames_, heldFrames_);
        shown_ = Shown::Table;
        DropHeld();
    }

    std::uint32_t Count() const override { return Source().Count(); }
    std::uint32_t Readable() const override { return Source().Readable(); }
    const TelemetryRecord& Record(std::uint32_t k, TelemetryRecord& scratch) const override
    {
        return Source().Record(k, scratch);
    }
    void AppendEntryValues(int entry, std::uint32_t first, std::uint32_t last,
                           std::vector<double>& out) const override
    {
        Source().AppendEntryValues(entry, first, last, out);
    }
    void AppendReceptionTimes(std::uint32_t first, std::uint32_t last, std::vector<double>& out) const override
    {
        Source().AppendReceptionTimes(first, last, out);
    }
    std::span<const std::uint8_t> FrameOf(std::uint32_t k) const override { return Source().FrameOf(k); }

private:
    enum class Shown { Table, Held, Archive };

    const RecordSource& Source() const
    {
        switch (shown_) {
        case Shown::Held: return held_;
        case Shown::Archive: return *archive_;
        case Shown::Table: break;
        }
        return table_;
    }
    // Gives the memory of records set aside back.
    void DropHeld()
    {
        heldTable_ = RecordTable();
        heldFrames_ = RawFrameStore();
    }

    RawFrameStore tableFrames_;
    TableRecords table_;
    RecordTable heldTable_;
    RawFrameStore heldFrames_;
    TableRecords held_{heldTable_, &heldFrames_};
    std::unique_ptr<FrameRecords> archive_ = std::make_unique<FrameRecords>();
    Shown shown_ = Shown::Table;
};

}  // namespace qav1
