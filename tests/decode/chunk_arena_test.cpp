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

// Chunks of 768 KiB: 2 in the region of 2 MiB, 5 in 4 MiB, 10 in 8, 21 in 16, 42 in 32,
// then 85 in each region of 64 MiB.
TEST(ChunkArenaTest, RegionsDoubleUpTo64MiB)
{
    ChunkArena arena(768 * 1024);
    struct Step {
        int chunks;             // chunks taken so far
        std::size_t regionMiB;  // address space taken then
    };
    const Step steps[] = {{1, 2}, {2, 2}, {3, 6}, {7, 6}, {8, 14}, {17, 14}, {18, 30}, {38, 30},
                          {39, 62}, {80, 62}, {81, 126}, {165, 126}, {166, 190}, {250, 190}, {251, 254}};
    int taken = 0;
    for (const Step& step : steps) {
        for (; taken < step.chunks; ++taken) ASSERT_NE(arena.NewChunk(), nullptr);
        EXPECT_EQ(arena.RegionBytes(), step.regionMiB * kMiB) << step.chunks << " chunks";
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
