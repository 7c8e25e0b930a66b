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
                chunks_.push_back(std::make_unique<Chunk>());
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
