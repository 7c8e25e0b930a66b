#pragma once

#include "chunk_arena.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qav1 {

inline constexpr int kFirstEntry = 1;
inline constexpr int kLastEntry = 148;

// One decoded beacon frame.
struct TelemetryRecord {
    std::int32_t fcpuRtcSeconds = 0;  // entry 1: seconds since 1970-01-01 00:00:00
    std::int32_t ptbRtcSeconds = 0;   // entry 2: plain count of seconds
    std::int32_t resetCount = 0;      // entry 3
    std::array<double, 155> values{}; // values[k] is entry k for k = 4..148; 149..154 unused
};

// The value of entry k (1..148) as a double: the three integer fields for entries 1..3.
double EntryValue(const TelemetryRecord& record, int entry);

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

    // Slot k, or nullptr when no slot of that number exists yet.
    const TelemetryRecord* Find(std::uint32_t k) const
    {
        return k >= 1 && k <= SlotsCreated() ? &Slot(k) : nullptr;
    }

private:
    static constexpr std::uint32_t kChunkSlots = 256;  // about 320 KB of records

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
