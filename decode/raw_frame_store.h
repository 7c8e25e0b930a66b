#pragma once

#include "chunk_arena.h"
#include "frame_buffer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qav1 {

// The unescaped bytes of every decoded beacon frame, kept per record number beside the
// record table, so that a window can show the bytes a record was decoded from. A frame is
// slots 1..253 of the frame buffer as the frame left them, closing FEND included. Like
// the table's slots, a kept frame is never cleared: a number above the count keeps what
// an earlier run left there. Frames live in chunks of about 2 MiB from a ChunkArena, so a
// page costs memory only once a frame is written into it.
class RawFrameStore {
public:
    static constexpr int kFrameBytes = kBeaconSlots;

    // Keeps slots 1..253 of buffer as the frame of record k (k >= 1). Numbers skipped by a
    // k beyond the next new one read as all-zero frames. False (and nothing kept) when
    // memory for a new chunk is exhausted.
    bool Keep(std::uint32_t k, const FrameBuffer& buffer);

    // The frame of record k, or an empty span when none was ever kept for it.
    std::span<const std::uint8_t> Find(std::uint32_t k) const;

    // Record numbers that have a frame: 1..FramesKept().
    std::uint32_t FramesKept() const { return framesKept_; }

    // Bytes of the chunks taken so far.
    std::size_t BytesReserved() const { return chunks_.size() * kChunkBytes; }

private:
    static constexpr std::uint32_t kChunkFrames = 8192;
    static constexpr std::size_t kChunkBytes = std::size_t{kChunkFrames} * kFrameBytes;  // 2,072,576

    std::uint8_t* Place(std::uint32_t k) const;

    ChunkArena arena_{kChunkBytes};
    std::vector<std::uint8_t*> chunks_;  // arena memory, zero until written
    std::uint32_t framesKept_ = 0;
};

}  // namespace qav1
