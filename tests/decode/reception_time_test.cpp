// When each beacon frame was heard: the timestamp frame read in the step just before it,
// in a whole capture and in one followed while it is written.

#include "decode_run.h"
#include "decode_session.h"
#include "frame_builder.h"
#include "record_sink.h"
#include "timestamp_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;
using testsupport::Join;
using Bytes = std::vector<std::uint8_t>;
using Heard = std::optional<std::uint64_t>;

// Timestamp frames as a demodulator writes them: FEND, type byte 09, eight big-endian
// bytes of milliseconds since 1970, FEND. The times are the eight bytes read as one
// hexadecimal number.
const Bytes kStampA{0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0xC0};
constexpr std::uint64_t kTimeA = 0x00000187E08CCACDULL;  // 2023-05-03T07:38:56.077Z
const Bytes kStampB{0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCE, 0xB5, 0xC0};
constexpr std::uint64_t kTimeB = 0x00000187E08CCEB5ULL;  // one second after A
// The eight bytes 00 00 01 87 C0 DB 00 4D: C0 and DB go on the wire as DB DC and DB DD.
const Bytes kEscapedStamp{0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0xDB, 0xDC, 0xDB, 0xDD, 0x00, 0x4D, 0xC0};
constexpr std::uint64_t kEscapedTime = 0x00000187C0DB004DULL;
// The greatest time eight bytes can hold.
const Bytes kLatestStamp{0xC0, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0};
constexpr std::uint64_t kLatestTime = 0xFFFFFFFFFFFFFFFFULL;
// Not timestamp frames: seven and nine bytes after the type byte, eight after type byte 08.
const Bytes kSevenByteStamp{0xC0, 0x09, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0xC0};
const Bytes kNineByteStamp{0xC0, 0x09, 0x00, 0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0xC0};
const Bytes kType8Stamp{0xC0, 0x08, 0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0xC0};

// Beacon n, told apart by its satellite time n.
Bytes Beacon(std::int32_t n) { return BeaconFrameBuilder().S32(29, n).Kiss(); }

const Bytes kBeacon1 = Beacon(1);

// Another station's frame, and a beacon frame one byte too long: both are read and rejected.
const Bytes kOtherFrame{0xC0, 0x00, 0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60, 0xC0};
const Bytes kLongBeacon = [] {
    Bytes frame = Beacon(99);
    frame.insert(frame.end() - 1, 0x00);
    return frame;
}();

struct ReceptionCase {
    const char* name;
    // The capture in the pieces its writer appends while it is followed.
    std::vector<Bytes> pieces;
    // The reception time of records 1, 2, ...; record k is Beacon(k).
    std::vector<Heard> heard;
};

void PrintTo(const ReceptionCase& c, std::ostream* out) { *out << c.name; }

class ReceptionTimeTest : public testing::TestWithParam<ReceptionCase> {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("reception_time_test_" + std::to_string(::getpid()) + "_" + GetParam().name);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "pass.kss").string();
        // An earlier capture in which every beacon was heard: the slots its records leave
        // must not lend their times to the records of the capture under test.
        Bytes earlier;
        for (std::int32_t n = 1; n <= 5; ++n) earlier = Join({earlier, kStampB, Beacon(50 + n)});
        Write(earlier, std::ios::trunc);
        ASSERT_EQ(DecodeRun(state_, path_, {}, {}).receptionTimes, 5u);
        Write({}, std::ios::trunc);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void Write(const Bytes& bytes, std::ios::openmode mode = std::ios::app) const
    {
        std::ofstream file(path_, std::ios::binary | mode);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void ExpectRecords(const RunResult& result) const
    {
        const std::vector<Heard>& heard = GetParam().heard;
        ASSERT_EQ(state_.records.Count(), heard.size());
        std::uint64_t withTime = 0;
        for (std::uint32_t k = 1; k <= heard.size(); ++k) {
            const TelemetryRecord& record = state_.records.Slot(k);
            EXPECT_EQ(record.fcpuRtcSeconds, static_cast<std::int32_t>(k)) << "record " << k;
            EXPECT_EQ(ReceptionTime(record), heard[k - 1]) << "record " << k;
            if (heard[k - 1]) ++withTime;
        }
        EXPECT_EQ(result.receptionTimes, withTime);
    }

    std::filesystem::path dir_;
    std::string path_;
    DecoderState state_;
};

TEST_P(ReceptionTimeTest, WholeCapture)
{
    for (const Bytes& piece : GetParam().pieces) Write(piece);
    const RunResult result = DecodeRun(state_, path_, {}, {});
    ASSERT_EQ(result.outcome, RunOutcome::Completed);
    ExpectRecords(result);
}

TEST_P(ReceptionTimeTest, FollowedAsItIsWritten)
{
    TableSink table(state_.records, {});
    DecodeSession session(state_, table);
    ASSERT_FALSE(session.Open(path_, true).has_value());
    for (const Bytes& piece : GetParam().pieces) {
        Write(piece);
        ASSERT_EQ(session.ReadAvailable({}), ReadStop::AwaitingBytes);
    }
    session.StopFollowing();
    ASSERT_EQ(session.ReadAvailable({}), ReadStop::EndOfCapture);
    session.Close();
    ExpectRecords(session.Result());
}

INSTANTIATE_TEST_SUITE_P(
    Captures, ReceptionTimeTest,
    testing::Values(
        ReceptionCase{.name = "StampThenBeacon", .pieces = {Join({kStampA, Beacon(1)})}, .heard = {kTimeA}},
        ReceptionCase{.name = "BeaconWithoutStamp", .pieces = {Beacon(1)}, .heard = {std::nullopt}},
        ReceptionCase{.name = "StampOtherFrameBeacon",
                      .pieces = {Join({kStampA, kOtherFrame, Beacon(1)})},
                      .heard = {std::nullopt}},
        ReceptionCase{.name = "StampRejectedBeaconBeacon",
                      .pieces = {Join({kStampA, kLongBeacon, Beacon(1)})},
                      .heard = {std::nullopt}},
        // The stamp's FEND ends it; 11 22 C0 is a skip, and the beacon opens the step after.
        ReceptionCase{.name = "StampSkippedBytesBeacon",
                      .pieces = {Join({kStampA, {0x11, 0x22, 0xC0}, Beacon(1)})},
                      .heard = {std::nullopt}},
        ReceptionCase{.name = "TwoStampsInARow", .pieces = {Join({kStampA, kStampB, Beacon(1)})}, .heard = {kTimeB}},
        ReceptionCase{.name = "EachStampForTheNextBeaconOnly",
                      .pieces = {Join({kStampA, Beacon(1), Beacon(2), kStampB, Beacon(3), Beacon(4)})},
                      .heard = {kTimeA, std::nullopt, kTimeB, std::nullopt}},
        ReceptionCase{.name = "EscapedStampBytes", .pieces = {Join({kEscapedStamp, Beacon(1)})}, .heard = {kEscapedTime}},
        ReceptionCase{.name = "LatestTime", .pieces = {Join({kLatestStamp, Beacon(1)})}, .heard = {kLatestTime}},
        ReceptionCase{.name = "SevenByteStamp", .pieces = {Join({kSevenByteStamp, Beacon(1)})}, .heard = {std::nullopt}},
        ReceptionCase{.name = "NineByteStamp", .pieces = {Join({kNineByteStamp, Beacon(1)})}, .heard = {std::nullopt}},
        ReceptionCase{.name = "TypeByte8", .pieces = {Join({kType8Stamp, Beacon(1)})}, .heard = {std::nullopt}},
        // The file ends where the closing FEND should be; and with a ninth byte there, the
        // frame counts ten slots like a stamp but was never closed.
        ReceptionCase{.name = "StampCutOffByTheEndOfFile",
                      .pieces = {Join({kStampA, Beacon(1), Bytes(kStampB.begin(), kStampB.end() - 1)})},
                      .heard = {kTimeA}},
        ReceptionCase{.name = "UnclosedTenSlotsAtTheEndOfFile",
                      .pieces = {Join({kStampA, Beacon(1), Bytes(kStampB.begin(), kStampB.end() - 1), {0x00}})},
                      .heard = {kTimeA}},
        // Written in pieces: the stamp is the last frame read when the bytes run out.
        ReceptionCase{.name = "SplitBetweenStampAndBeacon",
                      .pieces = {kStampA, kBeacon1, kStampB, Bytes(5, 0x00)},
                      .heard = {kTimeA}},
        ReceptionCase{.name = "SplitInsideStampAndBeacon",
                      .pieces = {Bytes(kStampA.begin(), kStampA.begin() + 6),
                                 Join({Bytes(kStampA.begin() + 6, kStampA.end()), Bytes(kBeacon1.begin(), kBeacon1.begin() + 40)}),
                                 Bytes(kBeacon1.begin() + 40, kBeacon1.end()), kStampB, Beacon(2)},
                      .heard = {kTimeA, kTimeB}},
        ReceptionCase{.name = "SplitInsideEscape",
                      .pieces = {Bytes(kEscapedStamp.begin(), kEscapedStamp.begin() + 7),
                                 Bytes(kEscapedStamp.begin() + 7, kEscapedStamp.end()), Beacon(1)},
                      .heard = {kEscapedTime}}),
    [](const auto& info) { return std::string(info.param.name); });

// The timestamp frame a live link's recording writes before a beacon frame is the one a
// demodulator writes for the same time, escaped where a byte is a FEND or a FESC.
TEST(TimestampFrameBytesTest, AreTheDemodulatorsBytes)
{
    EXPECT_EQ(TimestampFrameBytes(kTimeA), kStampA);
    EXPECT_EQ(TimestampFrameBytes(kTimeB), kStampB);
    EXPECT_EQ(TimestampFrameBytes(kEscapedTime), kEscapedStamp);
    EXPECT_EQ(TimestampFrameBytes(kLatestTime), kLatestStamp);
}

}  // namespace
}  // namespace qav1
