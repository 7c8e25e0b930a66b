/*
 * Keeps frames at fixed addresses in arena chunks of 8192 frames each. Keep adds chunks until
 * record k has a place, then copies the frame there, and Find and Place turn a record number into
 * that address. framesKept_ is the highest number kept, so skipped numbers read as zero.
 */
#include "raw_frame_store.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace qav1 {

std::uint8_t* RawFrameStore::Place(std::uint32_t k) const
{
    const std::uint32_t index = k - 1;
    // Record 8193 has index 8192, which is chunk 1 at offset 0.
    return chunks_[index / kChunkFrames] + std::size_t{index % kChunkFrames} * kFrameBytes;
}

bool RawFrameStore::Keep(std::uint32_t k, const FrameBuffer& buffer)
{
    if (k == 0) return false;
    try {
        while (std::size_t{k} > chunks_.size() * kChunkFrames) {
            void* chunk = arena_.NewChunk();
            if (chunk == nullptr) return false;
            chunks_.push_back(static_cast<std::uint8_t*>(chunk));
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    framesKept_ = std::max(framesKept_, k);
    std::copy_n(buffer.Slots() + FrameBuffer::kFirstSlot, kFrameBytes, Place(k));
    return true;
}

std::span<const std::uint8_t> RawFrameStore::Find(std::uint32_t k) const
{
    if (k == 0 || k > framesKept_) return {};
    return {Place(k), std::size_t{kFrameBytes}};
}

}  // namespace qav1
