// A capture read while it is still being written: whatever sizes the writer's appends
// have, the reader gives the steps, the frames and the buffer contents of the finished
// file, and a frame open at the current end is held until following stops.

#include "beacon_filter.h"
#include "capture_generator.h"
#include "capture_reader.h"
#include "frame_builder.h"
#include "reader_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;
using testsupport::Join;
using testsupport::KissEscape;
using Bytes = std::vector<std::uint8_t>;

const Bytes kFend{0xC0};

Bytes Beacon() { return KissEscape(BeaconFrameBuilder().Content()); }

Bytes BeaconWithContentByte(int slot, std::uint8_t byte)
{
    return KissEscape(BeaconFrameBuilder().Byte(slot, byte).Content());
}

// What a reader reports, step by step: the letters of StepLetters, and for every frame
// the buffer's slots as the frame left them.
struct Reading {
    std::string letters;
    std::vector<std::array<std::uint8_t, FrameBuffer::kLastSlot>> frames;
};

void Note(Reading& reading, const StepOutcome& step, const FrameBuffer& buffer)
{
    const BeaconFilter filter(buffer);
    switch (step.kind) {
    case StepKind::FrameRead: {
        reading.letters += filter.Accepts(step.byteCount, step.closed) ? 'A' : 'R';
        auto& slots = reading.frames.emplace_back();
        for (int slot = FrameBuffer::kFirstSlot; slot <= FrameBuffer::kLastSlot; ++slot) slots[slot - 1] = buffer.At(slot);
        break;
    }
    case StepKind::BytesSkipped: reading.letters += 'S'; break;
    case StepKind::EndReached: reading.letters += 'E'; break;
    case StepKind::AwaitingBytes: break;
    }
}

class FollowedReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        std::replace(name.begin(), name.end(), '/', '-');
        path_ = std::filesystem::temp_directory_path() / ("qav1-follow-" + std::to_string(::getpid()) + "-" + name + ".kss");
        std::filesystem::remove(path_);
        Append({});
    }
    void TearDown() override { std::filesystem::remove(path_); }

    void Append(const Bytes& bytes) const
    {
        std::FILE* file = std::fopen(path_.string().c_str(), "ab");
        ASSERT_NE(file, nullptr);
        // An empty append only creates the file: fwrite must not see the null data pointer.
        if (!bytes.empty()) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        }
        std::fclose(file);
    }

    // Reads steps until the reader waits for bytes (following) or reaches the end.
    static void ReadAvailable(CaptureReader& reader, const FrameBuffer& buffer, Reading& reading)
    {
        for (;;) {
            const StepOutcome step = reader.ReadStep();
            if (step.kind == StepKind::AwaitingBytes) return;
            Note(reading, step, buffer);
            if (reader.AtEnd()) return;
        }
    }

    // The capture written in the given pieces, each read as far as it goes before the
    // next is appended; then following stops and the rest is judged.
    Reading Follow(const std::vector<Bytes>& pieces) const
    {
        FrameBuffer buffer;
        CaptureReader reader(buffer);
        Reading reading;
        EXPECT_FALSE(reader.OpenCapture(path_.string()).has_value());
        reader.SetFollowing(true);
        for (const Bytes& piece : pieces) {
            Append(piece);
            ReadAvailable(reader, buffer, reading);
            EXPECT_FALSE(reader.AtEnd()) << "a followed capture never ends by itself";
        }
        reader.SetFollowing(false);
        ReadAvailable(reader, buffer, reading);
        EXPECT_TRUE(reader.AtEnd());
        return reading;
    }

    static Reading ReadWhole(const Bytes& capture)
    {
        FrameBuffer buffer;
        CaptureReader reader(buffer);
        reader.OpenBytes(capture);
        Reading reading;
        ReadAvailable(reader, buffer, reading);
        return reading;
    }

    std::filesystem::path path_;
};

struct SplitCase {
    const char* name;
    Bytes capture;
    const char* steps;  // of the finished file, as StepLetters writes them
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class EverySplitTest : public FollowedReaderTest, public ::testing::WithParamInterface<SplitCase> {};

// The capture is appended in two pieces, split after every one of its bytes in turn: in
// front of and after every FEND, between two FENDs, between FESC and the byte after it.
TEST_P(EverySplitTest, GivesTheStepsOfTheFinishedFile)
{
    const SplitCase& c = GetParam();
    const Reading whole = ReadWhole(c.capture);
    ASSERT_EQ(whole.letters, c.steps);
    for (std::size_t at = 0; at <= c.capture.size(); ++at) {
        std::filesystem::resize_file(path_, 0);
        const Reading followed = Follow({Bytes(c.capture.begin(), c.capture.begin() + static_cast<std::ptrdiff_t>(at)),
                                         Bytes(c.capture.begin() + static_cast<std::ptrdiff_t>(at), c.capture.end())});
        EXPECT_EQ(followed.letters, c.steps) << "split after byte " << at;
        EXPECT_TRUE(followed.frames == whole.frames) << "split after byte " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Captures, EverySplitTest,
    ::testing::Values(
        SplitCase{.name = "OwnFendsEach", .capture = Join({kFend, Beacon(), kFend, kFend, Beacon(), kFend}), .steps = "AAE"},
        SplitCase{.name = "SharedFendSkipsSecond", .capture = Join({kFend, Beacon(), kFend, Beacon(), kFend}), .steps = "ASE"},
        SplitCase{.name = "LeadingByteSkipsFirstFrame", .capture = Join({{0x11}, kFend, Beacon(), kFend}), .steps = "SSE"},
        SplitCase{.name = "EmptyFrameBetweenTwoFends", .capture = Join({kFend, kFend, kFend, Beacon(), kFend}), .steps = "RAE"},
        SplitCase{.name = "EscapedFend", .capture = Join({kFend, BeaconWithContentByte(120, 0xC0), kFend}), .steps = "AE"},
        SplitCase{.name = "EscapedFesc", .capture = Join({kFend, BeaconWithContentByte(120, 0xDB), kFend}), .steps = "AE"},
        // DB C0 closes the first frame with the flag set: the next frame's leading DC is
        // dropped and the beacon lands from slot 1 on.
        SplitCase{.name = "FlagCarriedIntoNextFrame",
                  .capture = Join({kFend, {0x01, 0x02, 0xDB}, kFend, kFend, {0xDC}, Beacon(), kFend}),
                  .steps = "RAE"},
        // The file ends inside a frame: it is judged (and rejected) only at the end.
        SplitCase{.name = "OpenFrameAtTheEnd", .capture = Join({kFend, Beacon(), kFend, kFend, Beacon()}), .steps = "AR"},
        SplitCase{.name = "OpenSkipAtTheEnd", .capture = Join({kFend, Beacon(), kFend, {0x11, 0x22}}), .steps = "AS"}),
    [](const auto& info) { return std::string(info.param.name); });

// A long capture appended in random chunk sizes (many splits inside frames, escapes and
// FEND pairs) reads as the whole file does.
TEST_F(FollowedReaderTest, RandomChunksGiveTheStepsOfTheFinishedFile)
{
    Bytes capture;
    const auto stats = testsupport::GenerateMixedCapture(
        256 * 1024, 15, [&](std::span<const std::uint8_t> piece) { capture.insert(capture.end(), piece.begin(), piece.end()); });
    // Escapes and FEND pairs of the generated capture make the splits below meaningful.
    const Bytes escapeBlock = Join({kFend, BeaconWithContentByte(60, 0xC0), kFend, kFend, kFend, kFend,
                                    BeaconWithContentByte(61, 0xDB), kFend});
    capture.insert(capture.end(), escapeBlock.begin(), escapeBlock.end());

    std::mt19937 random(20260101);
    std::vector<Bytes> pieces;
    for (std::size_t at = 0; at < capture.size();) {
        const std::size_t size = std::min<std::size_t>(testsupport::Uniform(random, 1, 700), capture.size() - at);
        pieces.emplace_back(capture.begin() + static_cast<std::ptrdiff_t>(at),
                            capture.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    const Reading followed = Follow(pieces);
    const auto accepted = static_cast<std::uint64_t>(std::count(followed.letters.begin(), followed.letters.end(), 'A'));
    EXPECT_EQ(accepted, stats.beaconFrames + 2);
    EXPECT_EQ(followed.letters.back(), 'E');
    const Reading whole = ReadWhole(capture);
    EXPECT_EQ(followed.letters, whole.letters);
    EXPECT_TRUE(followed.frames == whole.frames);
}

// A frame open at the current end is neither reported nor judged while the capture is
// followed; the bytes that close it make it a frame like any other.
TEST_F(FollowedReaderTest, HoldsTheOpenFrameUntilMoreBytesArrive)
{
    const Bytes beacon = Beacon();
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    ASSERT_FALSE(reader.OpenCapture(path_.string()).has_value());
    reader.SetFollowing(true);

    Append(Join({kFend, Bytes(beacon.begin(), beacon.begin() + 100)}));
    EXPECT_EQ(reader.ReadStep().kind, StepKind::AwaitingBytes);
    EXPECT_TRUE(reader.HoldsOpenFrame());
    EXPECT_EQ(reader.ReadStep().kind, StepKind::AwaitingBytes) << "no byte came, the frame stays held";
    EXPECT_EQ(reader.BytesConsumed(), 101U);

    Append(Join({Bytes(beacon.begin() + 100, beacon.end()), kFend}));
    const StepOutcome closed = reader.ReadStep();
    EXPECT_EQ(closed.kind, StepKind::FrameRead);
    EXPECT_EQ(closed.byteCount, 253);
    EXPECT_TRUE(closed.closed);
    EXPECT_FALSE(reader.HoldsOpenFrame());
    EXPECT_EQ(reader.ReadStep().kind, StepKind::AwaitingBytes);

    // Following stops with a frame open: it is judged as the end of the file judges it.
    Append(Join({kFend, Bytes(beacon.begin(), beacon.begin() + 10)}));
    EXPECT_EQ(reader.ReadStep().kind, StepKind::AwaitingBytes);
    EXPECT_TRUE(reader.HoldsOpenFrame());
    reader.SetFollowing(false);
    const StepOutcome judged = reader.ReadStep();
    EXPECT_EQ(judged.kind, StepKind::FrameRead);
    EXPECT_EQ(judged.byteCount, 10);
    EXPECT_FALSE(judged.closed);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadStep().kind, StepKind::EndReached);
}

}  // namespace
}  // namespace qav1
