#include "raw_frame_store.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace qav1 {

std::uint8_t* RawFrameStore::Place(std::uint32_t k) const
{
    const std::uint32_t index = k - 1;
    return chunks_[index / kChunkFrames].get() + std::size_t{index % kChunkFrames} * kFrameBytes;
}

bool RawFrameStore::Grow(std::uint32_t k)
{
    try {
        while (std::size_t{k} > chunks_.size() * kChunkFrames)
            chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{kChunkFrames} * kFrameBytes));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // Numbers skipped over read as all-zero frames, never as leftover memory.
    for (std::uint32_t gap = framesKept_ + 1; gap < k; ++gap) std::fill_n(Place(gap), kFrameBytes, std::uint8_t{0});
    return true;
}

bool RawFrameStore::Keep(std::uint32_t k, const FrameBuffer& buffer)
{
    if (k == 0) return false;
    if (k > framesKept_) {
        if (!Grow(k)) return false;
        framesKept_ = k;
    }
    std::copy_n(buffer.Slots() + FrameBuffer::kFirstSlot, kFrameBytes, Place(k));
    return true;
}

std::span<const std::uint8_t> RawFrameStore::Find(std::uint32_t k) const
{
    if (k == 0 || k > framesKept_) return {};
    return {Place(k), std::size_t{kFrameBytes}};
}

}  // namespace qav1
