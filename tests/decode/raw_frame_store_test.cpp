#include "raw_frame_store.h"

#include "frame_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;
using Bytes = std::vector<std::uint8_t>;

// The 253 bytes an accepted frame leaves in the buffer: the content, then the closing FEND.
Bytes FrameOf(const BeaconFrameBuilder& frame)
{
    Bytes bytes = frame.Content();
    bytes.push_back(0xC0);
    return bytes;
}

Bytes Kept(const RawFrameStore& store, std::uint32_t k)
{
    const auto frame = store.Find(k);
    return Bytes(frame.begin(), frame.end());
}

BeaconFrameBuilder Numbered(std::int32_t n) { return BeaconFrameBuilder().S32(29, n).Byte(252, 0x5A); }

TEST(RawFrameStoreTest, KeepsSlotsOneTo253OfTheBufferPerRecord)
{
    RawFrameStore store;
    FrameBuffer buffer;
    // A byte beyond slot 253 is not part of the frame.
    buffer.Store(254, 0xEE);
    for (std::int32_t k = 1; k <= 3; ++k) {
        Numbered(k * 1000).LoadInto(buffer);
        ASSERT_TRUE(store.Keep(static_cast<std::uint32_t>(k), buffer));
    }
    EXPECT_EQ(store.FramesKept(), 3u);
    for (std::int32_t k = 1; k <= 3; ++k) {
        const Bytes kept = Kept(store, static_cast<std::uint32_t>(k));
        ASSERT_EQ(kept.size(), 253u);
        EXPECT_EQ(kept, FrameOf(Numbered(k * 1000))) << "record " << k;
    }
    EXPECT_TRUE(store.Find(0).empty());
    EXPECT_TRUE(store.Find(4).empty());
}

TEST(RawFrameStoreTest, FramesAreNeverClearedAndAGapReadsAsZeros)
{
    RawFrameStore store;
    FrameBuffer buffer;
    Numbered(1).LoadInto(buffer);
    store.Keep(1, buffer);
    Numbered(2).LoadInto(buffer);
    store.Keep(2, buffer);
    // A later run writes record 1 again; record 2 keeps the earlier run's frame.
    Numbered(7).LoadInto(buffer);
    store.Keep(1, buffer);
    EXPECT_EQ(Kept(store, 1), FrameOf(Numbered(7)));
    EXPECT_EQ(Kept(store, 2), FrameOf(Numbered(2)));

    store.Keep(5, buffer);
    EXPECT_EQ(store.FramesKept(), 5u);
    EXPECT_EQ(Kept(store, 3), Bytes(253, 0));
    EXPECT_EQ(Kept(store, 4), Bytes(253, 0));
    EXPECT_EQ(Kept(store, 5), FrameOf(Numbered(7)));
    EXPECT_FALSE(store.Keep(0, buffer));
}

TEST(RawFrameStoreTest, FramesStayWholeAcrossChunks)
{
    // More frames than one chunk holds (8192): the frames on both sides of the boundary and
    // the chunk's first and last keep their own bytes.
    RawFrameStore store;
    FrameBuffer buffer;
    constexpr std::uint32_t kFrames = 8192 * 2 + 3;
    for (std::uint32_t k = 1; k <= kFrames; ++k) {
        Numbered(static_cast<std::int32_t>(k)).LoadInto(buffer);
        ASSERT_TRUE(store.Keep(k, buffer));
    }
    for (const std::uint32_t k : {1u, 8191u, 8192u, 8193u, 16384u, 16385u, kFrames})
        EXPECT_EQ(Kept(store, k), FrameOf(Numbered(static_cast<std::int32_t>(k)))) << "record " << k;
    EXPECT_EQ(store.BytesReserved(), std::size_t{3} * 8192 * 253);
}

}  // namespace
}  // namespace qav1
