#include "record_model.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace qav1 {

TelemetryRecord* RecordTable::NextSlot()
{
    if (count_ == std::numeric_limits<std::uint32_t>::max()) return nullptr;
    const std::uint32_t next = count_ + 1;
    if (next > slotsCreated_) {
        // Slots beyond the count of a chunk already exist zero-filled; a new chunk is
        // created when the last one is full.
        try {
            if (slotsCreated_ % kChunkSlots == 0) {
                // Zero bytes are zero records: the aggregate needs no constructor run.
                void* memory = arena_.NewChunk();
                if (memory == nullptr) return nullptr;
                chunks_.push_back(static_cast<Chunk*>(memory));
            }
            ++slotsCreated_;
        } catch (const std::bad_alloc&) {
            return nullptr;
        } catch (const std::length_error&) {
            return nullptr;
        }
    }
    count_ = next;
    return &Slot(next);
}

}  // namespace qav1
