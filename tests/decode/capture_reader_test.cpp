/*
 * Tests CaptureReader, which walks a KISS capture held in memory (OpenBytes) or in a file
 * (OpenCapture) step by step. Each frame's unescaped bytes go into a shared FrameBuffer from slot
 * 1 on, and each step reports its kind, its counted bytes and whether a closing FEND ended it.
 * Framing cases compare the letters StepLetters gives. Escape cases check single slots and the
 * escape flag, which carries over from one frame to the next. PlainReader restates the byte rule
 * one byte at a time, and random captures dense in special bytes compare it with the reader, both
 * in memory and across file read-ahead blocks. The file tests also cover open failures and a
 * failing read.
 */
#include "capture_reader.h"

#include "beacon_filter.h"
#include "capture_generator.h"
#include "frame_builder.h"
#include "reader_harness.h"

#include <gtest/gtest.h>
#include <ostream>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <random>

namespace qav1 {
namespace {

using testing::StepLetters;
using testsupport::BeaconFrameBuilder;
using testsupport::Join;
using testsupport::KissEscape;

using Bytes = std::vector<std::uint8_t>;

// The KISS frame end byte. It opens and closes frames.
const Bytes kFend{0xC0};

// The escaped content of the plain beacon frame.
Bytes Beacon()
{
    // The builder's content is 252 bytes. With the closing FEND, the reader counts 253.
    return KissEscape(BeaconFrameBuilder().Content());
}

// The escaped content of a beacon frame with its content cut or lengthened to size bytes.
Bytes BeaconOfSize(std::size_t size)
{
    Bytes content = BeaconFrameBuilder().Content();
    // Padding with 0x11 needs no escaping. BeaconOfSize(251) therefore counts 252 with its FEND,
    // and BeaconOfSize(253) counts 254, one either side of the beacon length.
    content.resize(size, 0x11);
    return KissEscape(content);
}

struct FramingCase {
    const char* name;
    Bytes capture;
    const char* steps;  // see StepLetters
};

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, ReadsFramesWhereTheyBegin)
{
    EXPECT_EQ(StepLetters(GetParam().capture), GetParam().steps);
}

// A FEND that closes a frame is not reused to open the next one. In SharedFendSkipsSecond, the
// second beacon's bytes up to the following FEND are skipped as one step. A leading 0x11 makes the
// skip run through the first FEND, so the first beacon is skipped too. A lone FEND or two FENDs
// give a frame too short to be a beacon. A 700-byte frame is rejected, and the beacon after it is
// still read.
INSTANTIATE_TEST_SUITE_P(
    Captures, FramingTest,
    ::testing::Values(
        FramingCase{.name = "OwnFendsEach", .capture = Join({kFend, Beacon(), kFend, kFend, Beacon(), kFend}), .steps = "AAE"},
        FramingCase{.name = "SharedFendSkipsSecond", .capture = Join({kFend, Beacon(), kFend, Beacon(), kFend}), .steps = "ASE"},
        FramingCase{.name = "SharedThenOwn",
                    .capture = Join({kFend, Beacon(), kFend, Beacon(), kFend, kFend, Beacon(), kFend}),
                    .steps = "ASAE"},
        FramingCase{.name = "LeadingByteSkipsFirstFrame", .capture = Join({{0x11}, kFend, Beacon(), kFend}), .steps = "SSE"},
        FramingCase{.name = "LeadingByteThenDoubleFend", .capture = Join({{0x11}, kFend, kFend, Beacon(), kFend}), .steps = "SAE"},
        FramingCase{.name = "LeadingBytesTwo", .capture = Join({{0x11, 0x22}, kFend, kFend, Beacon(), kFend}), .steps = "SAE"},
        FramingCase{.name = "EndOfFileInsideFrame", .capture = Join({kFend, Beacon()}), .steps = "R"},
        FramingCase{.name = "EndOfFileInsideSkip", .capture = Join({{0x11, 0x22}}), .steps = "S"},
        FramingCase{.name = "EmptyCapture", .capture = {}, .steps = "E"},
        FramingCase{.name = "LoneFend", .capture = kFend, .steps = "R"},
        FramingCase{.name = "EmptyFrameBetweenFends", .capture = Join({kFend, kFend}), .steps = "RE"},
        FramingCase{.name = "Count252", .capture = Join({kFend, BeaconOfSize(251), kFend}), .steps = "RE"},
        FramingCase{.name = "Count254", .capture = Join({kFend, BeaconOfSize(253), kFend}), .steps = "RE"},
        FramingCase{.name = "LongerThanBuffer", .capture = Join({kFend, BeaconOfSize(700), kFend, kFend, Beacon(), kFend}),
                    .steps = "RAE"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepResult {
    StepKind kind;
    std::int64_t byteCount;
    bool closed;
};

// The do-while takes at least one step even on an empty capture. It stops as soon as AtEnd is
// true, so a frame that runs into the end of the bytes is the last step recorded.
std::vector<StepResult> AllSteps(CaptureReader& reader)
{
    std::vector<StepResult> steps;
    do {
        const StepOutcome step = reader.ReadStep();
        steps.push_back({step.kind, step.byteCount, step.closed});
    } while (!reader.AtEnd());
    return steps;
}

TEST(CaptureReaderTest, ReportsCountAndClosedFlag)
{
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    // The second frame has no closing FEND, so it counts its 40 content bytes only and reports
    // closed as false.
    const Bytes capture = Join({kFend, Beacon(), kFend, kFend, BeaconOfSize(40)});
    reader.OpenBytes(capture);

    const auto steps = AllSteps(reader);
    ASSERT_EQ(steps.size(), 2U);
    EXPECT_EQ(steps[0].kind, StepKind::FrameRead);
    EXPECT_EQ(steps[0].byteCount, 253);
    EXPECT_TRUE(steps[0].closed);
    EXPECT_EQ(buffer.At(253), 0xC0);  // the closing FEND is stored
    EXPECT_EQ(steps[1].kind, StepKind::FrameRead);
    EXPECT_EQ(steps[1].byteCount, 40);
    EXPECT_FALSE(steps[1].closed);
    EXPECT_EQ(reader.BytesConsumed(), capture.size());
}

// The buffer is not cleared between frames. The second frame, 01 02 03 and its FEND, rewrites
// slots 1 to 4. Slots from 5 on keep the first beacon's bytes.
TEST(CaptureReaderTest, FrameOverwritesOnlyTheSlotsItWrites)
{
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    const Bytes capture = Join({kFend, KissEscape(BeaconFrameBuilder().Byte(200, 0x55).Content()), kFend,
                                kFend, {0x01, 0x02, 0x03}, kFend});
    reader.OpenBytes(capture);
    AllSteps(reader);

    EXPECT_EQ(buffer.At(1), 0x01);
    EXPECT_EQ(buffer.At(3), 0x03);
    EXPECT_EQ(buffer.At(4), 0xC0);
    EXPECT_EQ(buffer.At(5), BeaconFrameBuilder().At(5));
    EXPECT_EQ(buffer.At(200), 0x55);
    EXPECT_EQ(buffer.At(253), 0xC0);
}

// 700 content bytes and the FEND count 701, but the buffer holds slots 1 to 512. Stores past slot
// 512 are dropped, while counting goes on.
TEST(CaptureReaderTest, DropsStoresPastTheLastSlot)
{
    Bytes content(700);
    for (std::size_t k = 0; k < content.size(); ++k) content[k] = static_cast<std::uint8_t>(k % 151);
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    const Bytes capture = Join({kFend, content, kFend});
    reader.OpenBytes(capture);

    const StepOutcome step = reader.ReadStep();
    // The count still includes every byte past the last slot.
    EXPECT_EQ(step.byteCount, 701);
    EXPECT_TRUE(step.closed);
    EXPECT_EQ(buffer.At(1), content[0]);
    EXPECT_EQ(buffer.At(512), content[511]);
}

struct EscapeCase {
    const char* name;
    Bytes capture;
    const char* steps;
    int slot;              // a slot to check after the last frame
    std::uint8_t byte;     // its expected content
    bool escapeFlagAfter;  // the escape flag at the end
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, UnescapesByTheByteRule)
{
    const EscapeCase& c = GetParam();
    FrameBuffer buffer;
    // Marks a slot so a frame that counts it without writing it can be detected.
    buffer.Store(100, 0x77);  // left by an earlier frame
    CaptureReader reader(buffer);
    reader.OpenBytes(c.capture);
    EXPECT_EQ(StepLetters(reader, buffer), c.steps);
    EXPECT_EQ(buffer.At(c.slot), c.byte);
    EXPECT_EQ(reader.EscapeFlag(), c.escapeFlagAfter);
}

// The escaped beacon content with the content bytes from slot `from` on replaced by raw.
Bytes BeaconWithRaw(int from, const Bytes& raw, int replacedSlots)
{
    const Bytes content = BeaconFrameBuilder().Content();
    // Slot 1 holds content[0], so content index from - 1 is slot from. With from 100 and
    // replacedSlots 2, the raw bytes stand in for the content of slots 100 and 101.
    const auto head = Bytes(content.begin(), content.begin() + (from - 1));
    const auto tail = Bytes(content.begin() + (from - 1 + replacedSlots), content.end());
    return Join({KissEscape(head), raw, KissEscape(tail)});
}

Bytes BeaconWithContentByte(int slot, std::uint8_t byte)
{
    // Content bytes 0xC0 and 0xDB become DB DC and DB DD after escaping.
    return KissEscape(BeaconFrameBuilder().Byte(slot, byte).Content());
}

// By the byte rule, DB is counted but not stored, and sets the flag. DC or DD with the flag set
// steps back into DB's slot and clears the flag. Any other byte is stored with the flag left set.
// So DB 41 at slot 99 puts 41 in slot 100 and lengthens the count to 254. The carried flag later
// turns a plain DC at slot 150 into C0 in slot 149 and shortens that frame to 252. In DB DB DD,
// the second DB counts slot 101, which then receives DB.
INSTANTIATE_TEST_SUITE_P(
    Escapes, EscapeTest,
    ::testing::Values(
        EscapeCase{.name = "EscapedFend", .capture = Join({kFend, BeaconWithContentByte(120, 0xC0), kFend}),
                   .steps = "AE", .slot = 120, .byte = 0xC0, .escapeFlagAfter = false},
        EscapeCase{.name = "EscapedFesc", .capture = Join({kFend, BeaconWithContentByte(120, 0xDB), kFend}),
                   .steps = "AE", .slot = 120, .byte = 0xDB, .escapeFlagAfter = false},
        EscapeCase{.name = "PlainTfend", .capture = Join({kFend, BeaconWithContentByte(120, 0xDC), kFend}),
                   .steps = "AE", .slot = 120, .byte = 0xDC, .escapeFlagAfter = false},
        EscapeCase{.name = "PlainTfesc", .capture = Join({kFend, BeaconWithContentByte(120, 0xDD), kFend}),
                   .steps = "AE", .slot = 120, .byte = 0xDD, .escapeFlagAfter = false},
        EscapeCase{.name = "OtherByteAfterFescLengthens",
                   .capture = Join({kFend, BeaconWithRaw(99, {0xDB, 0x41}, 1), kFend}),
                   .steps = "RE", .slot = 100, .byte = 0x41, .escapeFlagAfter = true},
        // DB 41 in place of two content bytes keeps the count: the slot counted for DB
        // keeps what an earlier frame left there.
        EscapeCase{.name = "OtherByteAfterFescKeepsSlot",
                   .capture = Join({kFend, BeaconWithRaw(100, {0xDB, 0x41}, 2), kFend}),
                   .steps = "AE", .slot = 100, .byte = 0x77, .escapeFlagAfter = true},
        // The flag left set by DB 41 makes a later plain DC overwrite the slot before it.
        EscapeCase{.name = "CarriedFlagTakesLaterTfend",
                   .capture = Join({kFend, BeaconWithRaw(100, {0xDB, 0x41}, 2), kFend,
                                    kFend, BeaconWithContentByte(150, 0xDC), kFend}),
                   .steps = "ARE", .slot = 149, .byte = 0xC0, .escapeFlagAfter = false},
        EscapeCase{.name = "CarriedFlagTakesLaterTfesc",
                   .capture = Join({kFend, BeaconWithRaw(100, {0xDB, 0x41}, 2), kFend,
                                    kFend, BeaconWithContentByte(150, 0xDD), kFend}),
                   .steps = "ARE", .slot = 149, .byte = 0xDB, .escapeFlagAfter = false},
        // A frame ending DB C0 leaves the flag set: the next frame's leading DC is dropped
        // (its store goes to slot 0) and the beacon after it lands from slot 1 on.
        EscapeCase{.name = "FrameEndingFescFend",
                   .capture = Join({kFend, {0x01, 0x02, 0xDB}, kFend, kFend, {0xDC}, Beacon(), kFend}),
                   .steps = "RAE", .slot = 1, .byte = 0x00, .escapeFlagAfter = false},
        EscapeCase{.name = "SecondFescUsesOwnSlot",
                   .capture = Join({kFend, BeaconWithRaw(100, {0xDB, 0xDB, 0xDD}, 2), kFend}),
                   .steps = "AE", .slot = 101, .byte = 0xDB, .escapeFlagAfter = false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first capture's 01 DB leaves the flag set. If opening did not clear it, the DC at slot 150
// would become C0 in slot 149, and the frame would be refused.
TEST(CaptureReaderTest, OpeningClearsTheEscapeFlag)
{
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    const Bytes leavesFlag = Join({kFend, {0x01, 0xDB}, kFend});
    reader.OpenBytes(leavesFlag);
    AllSteps(reader);
    ASSERT_TRUE(reader.EscapeFlag());

    const Bytes beaconWithTfend = Join({kFend, BeaconWithContentByte(150, 0xDC), kFend});
    reader.OpenBytes(beaconWithTfend);
    EXPECT_FALSE(reader.EscapeFlag());
    EXPECT_EQ(StepLetters(reader, buffer), "AE");
    EXPECT_EQ(buffer.At(150), 0xDC);
}

// The byte rule applied one byte at a time, straight from its statement, to check the
// reader's bulk copies against.
struct PlainReader {
    FrameBuffer buffer;
    std::span<const std::uint8_t> bytes;
    std::size_t next = 0;
    bool escape = false;

    std::optional<StepResult> Step()
    {
        // No step is left once every byte is used.
        if (next == bytes.size()) return std::nullopt;
        const std::uint8_t first = bytes[next++];
        if (first != 0xC0) {
            // The FEND that ends a skip is consumed with it and does not open a frame. This is why
            // 11 C0 followed by a beacon reads as two skips.
            while (next < bytes.size() && bytes[next++] != 0xC0) {}
            return StepResult{StepKind::BytesSkipped, 0, false};
        }
        std::int64_t n = 0;
        while (next < bytes.size()) {
            const std::uint8_t b = bytes[next++];
            n += 1;
            if (b == 0xDB) {
                escape = true;
            } else if ((b == 0xDD || b == 0xDC) && escape) {
                // The escaped byte goes into the slot counted for the DB, so the pair adds one to
                // the count.
                n -= 1;
                buffer.Store(n, b == 0xDD ? 0xDB : 0xC0);
                escape = false;
            } else {
                buffer.Store(n, b);
                // A FEND ends the frame even with the flag set, and the flag stays set for the
                // next frame.
                if (b == 0xC0) return StepResult{StepKind::FrameRead, n, true};
            }
        }
        // Bytes ran out before any FEND, so the frame is reported as not closed.
        return StepResult{StepKind::FrameRead, n, false};
    }
};

// Random captures dense in special bytes, so that escapes, carried flags and block
// boundaries fall everywhere.
Bytes DenseCapture(std::uint32_t seed, std::size_t size)
{
    static constexpr std::uint8_t kSpecial[] = {0xC0, 0xDB, 0xDC, 0xDD};
    std::mt19937 random(seed);
    Bytes capture(size);
    for (auto& byte : capture) {
        // A draw below 4, one in sixteen, forces a special byte. Random bytes can be special as
        // well.
        const auto draw = random() % 64;
        byte = draw < 4 ? kSpecial[draw] : static_cast<std::uint8_t>(random() & 0xFF);
    }
    return capture;
}

void ExpectSameAsPlainReader(CaptureReader& reader, const FrameBuffer& buffer, std::span<const std::uint8_t> capture)
{
    // Both buffers start empty, as the reader's buffer does in each caller.
    PlainReader plain{.buffer = {}, .bytes = capture};
    int step = 0;
    while (const auto expected = plain.Step()) {
        const StepOutcome got = reader.ReadStep();
        ASSERT_EQ(got.kind, expected->kind) << "step " << step;
        ASSERT_EQ(got.byteCount, expected->byteCount) << "step " << step;
        ASSERT_EQ(got.closed, expected->closed) << "step " << step;
        ASSERT_EQ(reader.EscapeFlag(), plain.escape) << "step " << step;
        if (got.kind == StepKind::FrameRead) {
            // Slots 1 to 512 must match after every frame, which also checks the stores the reader
            // dropped past the last slot.
            ASSERT_EQ(std::memcmp(buffer.Slots() + 1, plain.buffer.Slots() + 1, 512), 0) << "step " << step;
        }
        ++step;
    }
    // After the plain reader runs out, the real reader must report the end and must have used
    // every byte.
    EXPECT_EQ(reader.ReadStep().kind, StepKind::EndReached);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.BytesConsumed(), capture.size());
}

TEST(CaptureReaderTest, BulkCopiesMatchTheByteRuleInMemory)
{
    // Twenty seeds of 20000 bytes each.
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes capture = DenseCapture(seed, 20000);
        FrameBuffer buffer;
        CaptureReader reader(buffer);
        reader.OpenBytes(capture);
        ExpectSameAsPlainReader(reader, buffer, capture);
    }
}

class CaptureFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets its own file named after it, so tests do not overwrite each other's
        // captures.
        path_ = std::filesystem::temp_directory_path() / (std::string("qav1-reader-") + test->name() + ".kss");
    }
    // Also removes the empty folder that FolderFailsAsAFolder creates.
    void TearDown() override { std::filesystem::remove(path_); }

    void Write(const Bytes& bytes) const
    {
        std::FILE* file = std::fopen(path_.string().c_str(), "wb");
        // A failed assertion returns from Write only, while the test itself goes on.
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }

    std::filesystem::path path_;
};

TEST_F(CaptureFileTest, FileReadsLikeTheByteRuleAcrossBlocks)
{
    // Several read-ahead blocks, with frames crossing every boundary.
    const Bytes capture = DenseCapture(99, 3 * 1024 * 1024 + 777);
    // Just over three MiB, so the reader has to refill its read-ahead several times.
    Write(capture);
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    ASSERT_FALSE(reader.OpenCapture(path_.string()).has_value());
    ExpectSameAsPlainReader(reader, buffer, capture);
    EXPECT_FALSE(reader.ReadError().has_value());
    reader.CloseCapture();
}

TEST_F(CaptureFileTest, GeneratedCaptureYieldsItsBeaconFrames)
{
    Bytes capture;
    const auto stats = testsupport::GenerateMixedCapture(
        2 * 1024 * 1024, 5, [&](std::span<const std::uint8_t> piece) { capture.insert(capture.end(), piece.begin(), piece.end()); });
    Write(capture);
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    ASSERT_FALSE(reader.OpenCapture(path_.string()).has_value());
    const std::string steps = StepLetters(reader, buffer);
    // A letters count as beacon frames and R letters as other frames. Both must match what the
    // generator reports.
    EXPECT_EQ(static_cast<std::uint64_t>(std::count(steps.begin(), steps.end(), 'A')), stats.beaconFrames);
    EXPECT_EQ(static_cast<std::uint64_t>(std::count(steps.begin(), steps.end(), 'R')), stats.otherFrames);
    EXPECT_EQ(steps.back(), 'E');
}

TEST_F(CaptureFileTest, LastByteFendIsAccepted)
{
    // The closing FEND is the file's last byte. It must still close the frame without another
    // read.
    Write(Join({kFend, Beacon(), kFend}));
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    ASSERT_FALSE(reader.OpenCapture(path_.string()).has_value());
    EXPECT_EQ(StepLetters(reader, buffer), "AE");
}

TEST_F(CaptureFileTest, MissingFileFailsWithPlatformError)
{
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    // path_ itself is never created here, so a file inside it does not exist.
    const auto error = reader.OpenCapture((path_ / "missing.kss").string());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, ENOENT);
    EXPECT_EQ(error->description, std::strerror(ENOENT));
    // After a failed open, the reader only reports the end.
    EXPECT_EQ(reader.ReadStep().kind, StepKind::EndReached);
}

TEST_F(CaptureFileTest, FolderFailsAsAFolder)
{
    std::filesystem::create_directory(path_);
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    const auto error = reader.OpenCapture(path_.string());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, EISDIR);
    EXPECT_EQ(error->description, std::strerror(EISDIR));
}

TEST(SampleCaptureTest, ShippedSampleHoldsTwentyFiveBeaconFrames)
{
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    // QAV1_SAMPLE_CAPTURE holds the path to the sample. It has no leading junk, so no step is a
    // skip.
    ASSERT_FALSE(reader.OpenCapture(QAV1_SAMPLE_CAPTURE).has_value());
    const std::string steps = StepLetters(reader, buffer);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 'A'), 25);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 'R'), 8);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 'S'), 0);
}

TEST(CaptureReaderErrorTest, FailedReadEndsTheReader)
{
    // Reading this process's memory from address 0 fails with an I/O error.
    const char* const unreadable = "/proc/self/mem";
    // Skips the test where there is no proc filesystem.
    if (!std::filesystem::exists(unreadable)) GTEST_SKIP() << "no " << unreadable;
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    // Opening succeeds. Only the first read fails, and the reader then stops and keeps the error
    // number.
    ASSERT_FALSE(reader.OpenCapture(unreadable).has_value());
    EXPECT_EQ(reader.ReadStep().kind, StepKind::EndReached);
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_TRUE(reader.ReadError().has_value());
    EXPECT_EQ(reader.ReadError()->number, EIO);
}

}  // namespace
}  // namespace qav1
