#include "chunk_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qav1 {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

bool AllZero(const void* chunk, std::size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(chunk);
    return std::all_of(p, p + bytes, [](unsigned char b) { return b == 0; });
}

// Chunks the size of the record table's (256 records of 1256 bytes): six fit in the first
// region of 2 MiB, thirteen in the second of 4 MiB, twenty-six in the third of 8 MiB.
TEST(ChunkArenaTest, CarvesZeroChunksFromRegionsAlignedToHugePages)
{
    constexpr std::size_t kChunk = 321536;
    ChunkArena arena(kChunk);
    std::vector<void*> chunks;
    for (int k = 0; k < 6 + 13 + 1; ++k) {
        void* chunk = arena.NewChunk();
        ASSERT_NE(chunk, nullptr);
        ASSERT_TRUE(AllZero(chunk, kChunk)) << "chunk " << k;
        std::memset(chunk, 0xA5, kChunk);  // each chunk is writable and its own
        chunks.push_back(chunk);
    }
    struct Expect {
        int chunk;
        bool startsRegion;
    };
    for (const Expect e : {Expect{0, true}, Expect{1, false}, Expect{5, false}, Expect{6, true}, Expect{7, false},
                           Expect{18, false}, Expect{19, true}}) {
        const void* chunk = chunks[static_cast<std::size_t>(e.chunk)];
        EXPECT_EQ(Address(chunk) % ChunkArena::kHugePageBytes == 0, e.startsRegion) << "chunk " << e.chunk;
        EXPECT_EQ(Address(chunk) % 64, 0u);
        if (!e.startsRegion) {
            EXPECT_EQ(Address(chunk), Address(chunks[static_cast<std::size_t>(e.chunk - 1)]) + kChunk);
        }
    }
    EXPECT_EQ(arena.RegionBytes(), (2 + 4 + 8) * kMiB);
    // Writing the later chunks left the earlier ones as they were.
    for (const void* chunk : chunks) EXPECT_EQ(*static_cast<const unsigned char*>(chunk), 0xA5);
}

TEST(ChunkArenaTest, RegionsStopGrowingAt64MiB)
{
    ChunkArena arena(kMiB);
    std::size_t expected = 0;
    std::size_t region = 2 * kMiB;
    int chunks = 0;
    for (int r = 0; r < 8; ++r) {
        for (std::size_t k = 0; k < region / kMiB; ++k, ++chunks) ASSERT_NE(arena.NewChunk(), nullptr);
        expected += region;
        EXPECT_EQ(arena.RegionBytes(), expected) << chunks << " chunks";
        region = std::min(2 * region, 64 * kMiB);
    }
}

TEST(ChunkArenaTest, ChunkLargerThanTheFirstRegionGetsARegionOfItsOwn)
{
    ChunkArena arena(3 * kMiB);
    void* first = arena.NewChunk();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Address(first) % ChunkArena::kHugePageBytes, 0u);
    EXPECT_EQ(arena.RegionBytes(), 4 * kMiB);
    EXPECT_TRUE(AllZero(first, 3 * kMiB));
}

}  // namespace
}  // namespace qav1
