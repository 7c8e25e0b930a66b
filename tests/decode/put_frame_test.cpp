// A frame put back into a frame buffer stands there as the reader leaves it.
#include "capture_reader.h"
#include "frame_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qav1 {
namespace {

// A frame length to test, with a label that names the case in test output.
struct PutCase {
    const char* label;
    std::size_t frameBytes;  // after the type byte
};

void PrintTo(const PutCase& c, std::ostream* out) { *out << c.label; }

class PutFrameTest : public ::testing::TestWithParam<PutCase> {};

TEST_P(PutFrameTest, SameSlotsAndCountAsTheReader)
{
    // Every byte value, FEND and FESC among them, escaped on the way in.
    std::vector<std::uint8_t> frame(GetParam().frameBytes);
    // i*7+1 with an odd multiplier takes every byte value once over 256 consecutive i, so frames
    // of 256 bytes or more contain both C0 and DB to be escaped.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + 1);
    // Opening FEND and type byte 00, matching the type PutFrame is given below.
    std::vector<std::uint8_t> kiss{0xC0, 0x00};
    for (const std::uint8_t byte : frame) {
        if (byte == 0xC0) {
            kiss.insert(kiss.end(), {0xDB, 0xDC});
        } else if (byte == 0xDB) {
            kiss.insert(kiss.end(), {0xDB, 0xDD});
        } else {
            kiss.push_back(byte);
        }
    }
    kiss.push_back(0xC0);

    FrameBuffer read;
    CaptureReader reader(read);
    reader.OpenBytes(kiss);
    const StepOutcome step = reader.ReadStep();
    ASSERT_EQ(step.kind, StepKind::FrameRead);
    ASSERT_TRUE(step.closed);

    FrameBuffer put;
    // PutFrame must return the same count the reader reported for the escaped capture.
    EXPECT_EQ(PutFrame(put, 0x00, frame), step.byteCount);
    // Two more than the frame's length even for 700 bytes, so the count is not capped at the
    // buffer's size.
    EXPECT_EQ(step.byteCount, static_cast<std::int64_t>(frame.size()) + 2);
    // Every slot is compared, so whatever each side leaves beyond the frame, or drops past the
    // last slot, must match too.
    for (int slot = FrameBuffer::kFirstSlot; slot <= FrameBuffer::kLastSlot; ++slot) {
        ASSERT_EQ(put.At(slot), read.At(slot)) << "slot " << slot;
    }
}

// Empty, beacon length, exactly the buffer's slots, and longer than the buffer.
INSTANTIATE_TEST_SUITE_P(Frames, PutFrameTest,
                         ::testing::Values(PutCase{"Empty", 0}, PutCase{"Beacon", kBeaconContentBytes - 1},
                                           PutCase{"FillsTheBuffer", FrameBuffer::kLastSlot - 2},
                                           PutCase{"LongerThanTheBuffer", 700}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qav1
