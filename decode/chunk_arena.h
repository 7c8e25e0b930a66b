#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace qav1 {

// Memory for the record table's chunks, carved in order from large anonymous regions that
// are aligned to 2 MiB and advised to use huge pages. Fresh anonymous memory is already
// zero, so a chunk needs no fill; with huge pages the first touch of a region faults once
// per 2 MiB instead of once per 4 KiB page. Without huge pages the regions are ordinary
// pages, touched only as records are written. Chunks live as long as the arena.
class ChunkArena {
public:
    static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

    // Chunks of chunkBytes each (at most the largest region).
    explicit ChunkArena(std::size_t chunkBytes);

    // A zero-filled block of chunkBytes aligned to 64 bytes; nullptr when memory is exhausted.
    void* NewChunk();

    // Bytes of address space taken by the regions so far.
    std::size_t RegionBytes() const { return regionBytes_; }

private:
    // First region 2 MiB, each next one twice the last, up to this.
    static constexpr std::size_t kLargestRegionBytes = std::size_t{64} << 20;

    struct Unmap {
        std::size_t bytes = 0;
        void operator()(std::byte* region) const;
    };
    using Region = std::unique_ptr<std::byte, Unmap>;

    // A region of bytes (a multiple of 2 MiB) starting on a 2 MiB boundary, or none.
    static Region MapRegion(std::size_t bytes);

    std::size_t chunkBytes_;
    std::vector<Region> regions_;
    std::size_t used_ = 0;  // bytes of the last region given out
    std::size_t regionBytes_ = 0;
};

}  // namespace qav1
