#pragma once

#include "chunk_arena.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <cstddef>
#include <vector>

namespace qav1 {

// What an entry is. Every decoded quantity is known by its entry number 1..148, at once its
// slot in the record, its row in the catalogue and the index of its controls in the window.
// Entries 1..3 are the record's three 32-bit integer fields; the calibrated values start at
// entry 4. Everything that walks entries walks the ranges below.
inline constexpr int kFirstEntry = 1;
inline constexpr int kLastIntegerEntry = 3;
inline constexpr int kFirstValueEntry = kLastIntegerEntry + 1;
inline constexpr int kLastEntry = 148;

// A run of entry numbers first..last, walked in ascending order. A plain range of its own
// rather than std::views::iota, which clang cannot compile against this standard library.
class EntryRange {
public:
    class Iterator {
    public:
        constexpr explicit Iterator(int entry) : entry_(entry) {}
        constexpr int operator*() const { return entry_; }
        constexpr Iterator& operator++()
        {
            ++entry_;
            return *this;
        }
        constexpr bool operator==(const Iterator&) const = default;

    private:
        int entry_;
    };

    constexpr EntryRange(int first, int last) : first_(first), last_(last) {}
    constexpr Iterator begin() const { return Iterator(first_); }
    constexpr Iterator end() const { return Iterator(last_ + 1); }
    constexpr std::size_t size() const { return static_cast<std::size_t>(last_ - first_ + 1); }

private:
    int first_;
    int last_;
};

// Entries 1..148, in ascending order.
constexpr EntryRange Entries() { return {kFirstEntry, kLastEntry}; }

// Entries 1..3, the integer fields.
constexpr EntryRange IntegerEntries() { return {kFirstEntry, kLastIntegerEntry}; }

// Entries 4..148, the calibrated values: the CSV columns and the entries a chart can show.
constexpr EntryRange ValueEntries() { return {kFirstValueEntry, kLastEntry}; }

constexpr bool IsEntry(int entry) { return entry >= kFirstEntry && entry <= kLastEntry; }
constexpr bool IsIntegerEntry(int entry) { return entry >= kFirstEntry && entry <= kLastIntegerEntry; }
constexpr bool IsValueEntry(int entry) { return entry >= kFirstValueEntry && entry <= kLastEntry; }

// One decoded beacon frame.
struct TelemetryRecord {
    std::int32_t fcpuRtcSeconds = 0;  // entry 1: seconds since 1970-01-01 00:00:00
    std::int32_t ptbRtcSeconds = 0;   // entry 2: plain count of seconds
    std::int32_t resetCount = 0;      // entry 3
    // When the ground station heard the frame, from the timestamp frame read just before
    // it: milliseconds since 1970-01-01 00:00:00 UTC, leap seconds not counted. Not an
    // entry; receptionMs means nothing while hasReceptionTime is false.
    bool hasReceptionTime = false;
    std::uint64_t receptionMs = 0;
    // values[k] is entry k, indexed by entry number for k = 4..148; slots 0..3 are never
    // written or read (those entries are the integer fields above).
    std::array<double, kLastEntry + 1> values{};
};

// The record's reception time in milliseconds since 1970 (UTC), or none.
inline std::optional<std::uint64_t> ReceptionTime(const TelemetryRecord& record)
{
    if (!record.hasReceptionTime) return std::nullopt;
    return record.receptionMs;
}

inline void SetReceptionTime(TelemetryRecord& record, std::optional<std::uint64_t> msSince1970)
{
    record.hasReceptionTime = msSince1970.has_value();
    record.receptionMs = msSince1970.value_or(0);
}

// The integer field of entry 1, 2 or 3.
inline constexpr std::array<std::int32_t TelemetryRecord::*, kLastIntegerEntry> kIntegerFields{
    &TelemetryRecord::fcpuRtcSeconds, &TelemetryRecord::ptbRtcSeconds, &TelemetryRecord::resetCount};

constexpr std::int32_t TelemetryRecord::*IntegerField(int entry)
{
    return kIntegerFields[static_cast<std::size_t>(entry - kFirstEntry)];
}

// The value of entry k (1..148) as a double: the integer field for entries 1..3, NaN for a
// number that is no entry.
inline double EntryValue(const TelemetryRecord& record, int entry)
{
    if (IsValueEntry(entry)) return record.values[static_cast<std::size_t>(entry)];
    if (IsIntegerEntry(entry)) return record.*IntegerField(entry);
    return std::numeric_limits<double>::quiet_NaN();
}

// The records of the last decoded capture, slots numbered from 1. The table grows as
// frames are accepted; slots once created are never cleared or shrunk, so a slot above
// the count keeps what an earlier run left there. Records live in fixed-size chunks, so
// a slot's address stays fixed while later slots are added; the chunks come from a
// ChunkArena, already zero and in huge pages where the system has them.
class RecordTable {
public:
    // count := 0; the slots keep their contents.
    void Reset() { count_ = 0; }

    // count := count + 1 and returns the slot of that number, created zero-filled when it
    // is new; nullptr (and the count unchanged) when memory for a new slot is exhausted.
    TelemetryRecord* NextSlot();

    std::uint32_t Count() const { return count_; }

    // Slots created so far (count never exceeds it).
    std::uint32_t SlotsCreated() const { return slotsCreated_; }

    // Slot k, for 1 <= k <= SlotsCreated().
    const TelemetryRecord& Slot(std::uint32_t k) const { return chunks_[(k - 1) / kChunkSlots]->records[(k - 1) % kChunkSlots]; }
    TelemetryRecord& Slot(std::uint32_t k) { return chunks_[(k - 1) / kChunkSlots]->records[(k - 1) % kChunkSlots]; }

    // Slots first, first + 1, ... as one run in memory: up to count of them, fewer where
    // the chunk of slot first ends; for 1 <= first <= SlotsCreated().
    std::span<const TelemetryRecord> ContiguousSlots(std::uint32_t first, std::uint32_t count) const
    {
        const std::uint32_t inChunk = (first - 1) % kChunkSlots;
        return {&Slot(first), std::min(count, std::min(kChunkSlots - inChunk, SlotsCreated() - first + 1))};
    }

    // Slot k, or nullptr when no slot of that number exists yet.
    const TelemetryRecord* Find(std::uint32_t k) const
    {
        return k >= 1 && k <= SlotsCreated() ? &Slot(k) : nullptr;
    }

private:
    static constexpr std::uint32_t kChunkSlots = 256;  // about 310 KB of records

    // Lives in arena memory, which is zero: the records are zero-filled without a store.
    struct Chunk {
        std::array<TelemetryRecord, kChunkSlots> records;
    };

    ChunkArena arena_{sizeof(Chunk)};
    std::vector<Chunk*> chunks_;
    std::uint32_t slotsCreated_ = 0;
    std::uint32_t count_ = 0;
};

}  // namespace qav1
