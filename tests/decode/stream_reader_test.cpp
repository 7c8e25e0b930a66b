// A live stream read by the capture reader: held where it stands when no byte is ready or
// the stream ended, every block handed on before it is decoded, a stream that never pauses
// held all the same, and the bytes that close a stream cut off so that a recording of two
// streams reads as two fresh readers read them.

#include "beacon_filter.h"
#include "capture_reader.h"
#include "frame_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;
using testsupport::Join;
using testsupport::KissFrame;
using Bytes = std::vector<std::uint8_t>;
using Frame = std::array<std::uint8_t, BeaconFilter::kBeaconByteCount>;

// A beacon frame told apart from the others by its satellite clock.
Bytes BeaconAt(std::int32_t clock) { return BeaconFrameBuilder().S32(29, clock).Kiss(); }

// The read end of a pipe that holds bytes and whose writer has gone: a stream that ends
// after them. The bytes must fit the pipe's buffer.
int StreamOf(const Bytes& bytes)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    if (!bytes.empty() && ::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ::close(ends[0]);
        ends[0] = -1;
    }
    ::close(ends[1]);
    return ends[0];
}

// The accepted frames a reader gives until it reaches its end, each as the buffer's slots
// 1..253 after it.
void CollectAccepted(CaptureReader& reader, const FrameBuffer& buffer, std::vector<Frame>& accepted)
{
    const BeaconFilter filter(buffer);
    while (!reader.AtEnd()) {
        const StepOutcome step = reader.ReadStep();
        if (step.kind == StepKind::FrameRead && filter.Accepts(step.byteCount, step.closed)) {
            Frame& frame = accepted.emplace_back();
            for (int slot = 1; slot <= BeaconFilter::kBeaconByteCount; ++slot) frame[slot - 1] = buffer.At(slot);
        }
    }
}

// What a front-end sees of a stream that ended: the reader holds whatever stood open at
// its end (ReadStep gives AwaitingBytes) and says the stream has ended.
void ReadUntilHeld(CaptureReader& reader, const FrameBuffer& buffer, std::vector<Frame>& accepted)
{
    const BeaconFilter filter(buffer);
    for (;;) {
        const StepOutcome step = reader.ReadStep();
        if (step.kind == StepKind::AwaitingBytes) return;
        if (step.kind == StepKind::FrameRead && filter.Accepts(step.byteCount, step.closed)) {
            Frame& frame = accepted.emplace_back();
            for (int slot = 1; slot <= BeaconFilter::kBeaconByteCount; ++slot) frame[slot - 1] = buffer.At(slot);
        }
        ASSERT_FALSE(reader.AtEnd()) << "a followed stream is never at its end before following stops";
    }
}

// The first connection's bytes: beacon frames, an escaped FEND and FESC in a beacon's
// content, another station's frame, stray bytes that start a skip, and at the end a frame
// closed right after a FESC, which leaves the escape flag set.
Bytes FirstStream()
{
    const Bytes escaped = BeaconFrameBuilder().S32(29, 2).Byte(100, 0xC0).Byte(101, 0xDB).Byte(102, 0xDC).Kiss();
    return Join({BeaconAt(1), escaped, KissFrame(Bytes(40, 0x55)), {0x11, 0x22, 0x33}, BeaconAt(3), BeaconAt(4),
                 {0xC0, 0x00, 0x41, 0xDB, 0xC0}});
}

struct NextStream {
    const char* name;
    Bytes bytes;
};

void PrintTo(const NextStream& next, std::ostream* os) { *os << next.name; }

class StartAfreshTest : public testing::TestWithParam<NextStream> {};

// For every place where the first stream may be cut off: a fresh reader for the next
// stream gives the accepted frames that one reader gives on the first stream's bytes, the
// closing bytes, and the next stream's bytes.
TEST_P(StartAfreshTest, ARecordingOfTwoStreamsReadsAsTwoFreshReaders)
{
    const Bytes first = FirstStream();
    const Bytes& next = GetParam().bytes;
    // Readers are opened afresh for every cut: each opening starts them anew.
    FrameBuffer liveBuffer;
    CaptureReader firstReader(liveBuffer);
    CaptureReader nextReader(liveBuffer);
    FrameBuffer recordedBuffer;
    CaptureReader recordingReader(recordedBuffer);
    for (std::size_t cut = 0; cut <= first.size(); ++cut) {
        const Bytes cutOff(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(cut));

        // Live: one reader per stream, one buffer for both.
        std::vector<Frame> live;
        firstReader.OpenStream(StreamOf(cutOff));
        firstReader.SetFollowing(true);
        ReadUntilHeld(firstReader, liveBuffer, live);
        ASSERT_TRUE(firstReader.StreamEnded());
        const Bytes closing = firstReader.BytesToStartAfresh(BeaconFilter::kBeaconByteCount);
        firstReader.SetFollowing(false);
        CollectAccepted(firstReader, liveBuffer, live);
        nextReader.OpenStream(StreamOf(next));
        CollectAccepted(nextReader, liveBuffer, live);

        // The recording, read at once.
        const Bytes recording = Join({cutOff, closing, next});
        std::vector<Frame> recorded;
        recordingReader.OpenBytes(recording);
        CollectAccepted(recordingReader, recordedBuffer, recorded);

        ASSERT_EQ(live, recorded) << "cut after byte " << cut << " of " << first.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    NextStreams, StartAfreshTest,
    testing::Values(NextStream{"AtAFrame", Join({BeaconAt(10), BeaconAt(11)})},
                    NextStream{"InsideAFrame", Join({Bytes(30, 0x00), {0xC0}, BeaconAt(10), BeaconAt(11)})},
                    NextStream{"StartingWithTfend", Join({{0xDC, 0xC0}, BeaconAt(10)})},
                    // A TFEND and a TFESC that stand for themselves (no FESC before them),
                    // which a FESC left from the first stream would take as escaped.
                    NextStream{"WithLoneTfendAndTfesc",
                               BeaconFrameBuilder().S32(29, 10).Byte(40, 0xDD).Byte(60, 0xC0).Byte(61, 0xDC).Kiss()}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes that close a stream cut off, worked out from the byte rule for each place.
struct ClosingCase {
    const char* name;
    Bytes cutOff;   // what the stream brought before it ended
    Bytes closing;  // the bytes that bring the reader to where a fresh one starts
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class ClosingBytesTest : public testing::TestWithParam<ClosingCase> {};

TEST_P(ClosingBytesTest, EndTheFrameOrSkipWithoutARecord)
{
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    reader.OpenStream(StreamOf(GetParam().cutOff));
    reader.SetFollowing(true);
    std::vector<Frame> accepted;
    ReadUntilHeld(reader, buffer, accepted);
    EXPECT_EQ(reader.BytesToStartAfresh(BeaconFilter::kBeaconByteCount), GetParam().closing);
}

Bytes WithoutLast(Bytes bytes, std::size_t count)
{
    bytes.resize(bytes.size() - count);
    return bytes;
}

Bytes FirstOf(Bytes bytes, std::size_t count)
{
    bytes.resize(count);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Places, ClosingBytesTest,
    testing::Values(
        ClosingCase{"Nothing", {}, {}},
        ClosingCase{"BetweenFrames", BeaconAt(1), {}},
        // The FEND closes the frame; its count, 101, is not a beacon's.
        ClosingCase{"InsideAFrame", FirstOf(BeaconAt(1), 101), {0xC0}},
        ClosingCase{"RightAfterTheOpeningFend", {0xC0}, {0xC0}},
        // All 252 content bytes came, only the closing FEND did not: a FEND alone would
        // make a count of 253 and a beacon of a frame the drop cut off; a filler byte first.
        ClosingCase{"BeforeTheClosingFend", WithoutLast(BeaconAt(1), 1), {0x00, 0xC0}},
        // A TFEND with the flag set takes back the slot it counts and clears the flag.
        ClosingCase{"RightAfterAnEscape", {0xC0, 0x00, 0xDB}, {0xDC, 0xC0}},
        ClosingCase{"InsideASkip", Join({BeaconAt(1), {0x11, 0x22}}), {0xC0}},
        // Only a TFEND or TFESC inside a frame clears a flag left set by "DB C0": an empty
        // frame of its own.
        ClosingCase{"FlagLeftSetBetweenFrames", {0xC0, 0x00, 0xDB, 0xC0}, {0xC0, 0xDC, 0xC0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every block goes to BytesReceived before any step uses it: when a frame is reported, its
// bytes have been handed on; and the answer false stops the reading.
TEST(StreamReaderTest, HandsOnEveryBlockBeforeItIsDecoded)
{
    const Bytes stream = Join({BeaconAt(1), BeaconAt(2)});
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    reader.OpenStream(StreamOf(stream));
    Bytes handedOn;
    reader.SetBytesReceived([&handedOn](std::span<const std::uint8_t> bytes) {
        handedOn.insert(handedOn.end(), bytes.begin(), bytes.end());
        return true;
    });
    const StepOutcome first = reader.ReadStep();
    ASSERT_EQ(first.kind, StepKind::FrameRead);
    EXPECT_GE(handedOn.size(), reader.BytesConsumed());
    while (!reader.AtEnd()) reader.ReadStep();
    EXPECT_EQ(handedOn, stream);

    CaptureReader refused(buffer);
    refused.OpenStream(StreamOf(stream));
    refused.SetBytesReceived([](std::span<const std::uint8_t>) { return false; });
    EXPECT_EQ(refused.ReadStep().kind, StepKind::EndReached);
    EXPECT_TRUE(refused.Stopped());
    EXPECT_EQ(refused.BytesConsumed(), 0u);
}

// A stream with more bytes ready than one reading takes (here a file of 4 MiB without a
// FEND, read as a stream) is held after at most kStreamBytesPerLook and one block, and
// read on at the next step; not following, it ends once that much more is read.
TEST(StreamReaderTest, AStreamThatNeverPausesIsHeldNowAndThen)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qav1-stream-" + std::to_string(::getpid()) + ".bin");
    const std::uint64_t size = 4 * CaptureReader::kStreamBytesPerLook;
    {
        std::ofstream file(path, std::ios::binary);
        const Bytes stray(static_cast<std::size_t>(size), 0x41);
        file.write(reinterpret_cast<const char*>(stray.data()), static_cast<std::streamsize>(stray.size()));
    }
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    reader.OpenStream(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::filesystem::remove(path);
    reader.SetFollowing(true);
    EXPECT_EQ(reader.ReadStep().kind, StepKind::AwaitingBytes);
    const std::uint64_t firstLook = reader.BytesConsumed();
    EXPECT_GE(firstLook, CaptureReader::kStreamBytesPerLook);
    EXPECT_LT(firstLook, 2 * CaptureReader::kStreamBytesPerLook);
    EXPECT_EQ(reader.ReadStep().kind, StepKind::AwaitingBytes);
    EXPECT_GT(reader.BytesConsumed(), firstLook);
    EXPECT_FALSE(reader.StreamEnded());
    reader.SetFollowing(false);
    EXPECT_EQ(reader.ReadStep().kind, StepKind::BytesSkipped);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_LT(reader.BytesConsumed(), size);
}

// A frame open when the stream ends is held, with the stream's end told, until following
// stops; then it is judged as the end of a file judges it: read, not closed, no beacon.
TEST(StreamReaderTest, AFrameOpenAtTheStreamsEndIsHeldThenJudged)
{
    const Bytes beacon = BeaconAt(1);
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    reader.OpenStream(StreamOf(WithoutLast(beacon, 1)));
    reader.SetFollowing(true);
    EXPECT_EQ(reader.ReadStep().kind, StepKind::AwaitingBytes);
    EXPECT_TRUE(reader.StreamEnded());
    EXPECT_TRUE(reader.HoldsOpenFrame());
    EXPECT_EQ(reader.ReadStep().kind, StepKind::AwaitingBytes);
    reader.SetFollowing(false);
    const StepOutcome judged = reader.ReadStep();
    EXPECT_EQ(judged.kind, StepKind::FrameRead);
    EXPECT_FALSE(judged.closed);
    EXPECT_EQ(judged.byteCount, BeaconFilter::kBeaconByteCount - 1);
    EXPECT_TRUE(reader.AtEnd());
}

}  // namespace
}  // namespace qav1
