/*
 * Hands out fixed-size chunks carved in order from 2 MiB-aligned anonymous regions, mapping a new
 * region only when the current one lacks room for a whole chunk. The leftover of an earlier region
 * is never used again.
 */
#include "chunk_arena.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/mman.h>

namespace qav1 {

namespace {

constexpr std::size_t kChunkAlignment = 64;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

ChunkArena::ChunkArena(std::size_t chunkBytes) : chunkBytes_(RoundUp(chunkBytes, kChunkAlignment))
{
    // The size is rounded up to 64 bytes first, so 100 becomes 128; zero or more than 64 MiB is
    // refused.
    if (chunkBytes_ == 0 || chunkBytes_ > kLargestRegionBytes) throw std::invalid_argument("chunk size out of range");
}

void ChunkArena::Unmap::operator()(std::byte* region) const
{
    ::munmap(region, bytes);
}

ChunkArena::Region ChunkArena::MapRegion(std::size_t bytes)
{
    // Mapped with 2 MiB to spare, then trimmed to the aligned part.
    const std::size_t mapped = bytes + kHugePageBytes;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return Region(nullptr, Unmap{});
    auto* start = static_cast<std::byte*>(raw);
    void* aligned = raw;
    std::size_t space = mapped;
    std::align(kHugePageBytes, bytes, aligned, space);  // always fits: 2 MiB were spared
    // head is the part before the 2 MiB boundary. head, bytes and tail add up to mapped, and both
    // ends are unmapped, so what stays matches the size the deleter holds.
    const std::size_t head = mapped - space;
    if (head > 0) ::munmap(start, head);
    const std::size_t tail = mapped - head - bytes;
    if (tail > 0) ::munmap(start + head + bytes, tail);
    // Only advice: where huge pages are off or refused, the region keeps ordinary pages.
    ::madvise(start + head, bytes, MADV_HUGEPAGE);
    return Region(start + head, Unmap{bytes});
}

void* ChunkArena::NewChunk()
{
    const std::size_t last = regions_.empty() ? 0 : regions_.back().get_deleter().bytes;
    // With no region yet, last is 0 and the test maps the first one.
    if (last - used_ < chunkBytes_) {
        // Each new region doubles the last within 2 MiB to 64 MiB, but is never smaller than one
        // chunk rounded up to 2 MiB; for example, after a 4 MiB region comes an 8 MiB one.
        const std::size_t bytes =
            std::max(RoundUp(chunkBytes_, kHugePageBytes), std::min(kLargestRegionBytes, std::max(kHugePageBytes, 2 * last)));
        Region region = MapRegion(bytes);
        if (!region) return nullptr;
        try {
            regions_.push_back(std::move(region));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        used_ = 0;
        regionBytes_ += bytes;
    }
    void* chunk = regions_.back().get() + used_;
    used_ += chunkBytes_;
    return chunk;
}

}  // namespace qav1
