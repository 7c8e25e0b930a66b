// Telling sources apart by content, and reading the SatNOGS lines and file names.
#include "archive_source.h"

#include "frame_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qav1 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The beacon frame from its first address byte on, as a SatNOGS data file holds it.
Bytes RawBeacon()
{
    const testsupport::BeaconFrameBuilder beacon;
    return Bytes(beacon.Content().begin() + 1, beacon.Content().end());
}

struct Recognition {
    const char* name;
    Bytes firstBytes;
    std::uint64_t fileSize;
    SourceKind kind;
};

class RecogniseSourceTest : public testing::TestWithParam<Recognition> {};

TEST_P(RecogniseSourceTest, TellsTheKindFromTheContent)
{
    EXPECT_EQ(RecogniseSource(GetParam().firstBytes, GetParam().fileSize), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RecogniseSourceTest,
    testing::Values(
        Recognition{"Empty", {}, 0, SourceKind::KissCapture},
        Recognition{"BeginsWithFend", {0xC0, 0x00, 0xA2}, 3, SourceKind::KissCapture},
        Recognition{"FrameLines", BytesOf("2023-05-03 07:38:56|A282AC\r\n"), 28, SourceKind::SatnogsExport},
        // Text that holds no frame line is still read as lines, each counted as not understood.
        Recognition{"OtherText", BytesOf("cmd:KISS ON\n"), 12, SourceKind::SatnogsExport},
        // A UTF-8 byte order mark, as some editors save text, before the first line.
        Recognition{"ByteOrderMarkThenFrameLines", BytesOf("\xEF\xBB\xBF" "2023-05-03 07:38:56|A282AC\r\n"), 31,
                    SourceKind::SatnogsExport},
        // A damaged line with a NUL byte does not hide the frame line after it.
        Recognition{"NulByteLineThenFrameLine",
                    BytesOf(std::string_view("bad\0line\n2023-05-03 07:38:56|A282AC\n", 36)), 36,
                    SourceKind::SatnogsExport},
        // A frame line cut off by the end of the bytes looked at is not whole: no evidence.
        Recognition{"CutFrameLineAfterNul", BytesOf(std::string_view("\0\n2023-05-03 07:38:56|A282AC", 28)), 9000,
                    SourceKind::KissCapture},
        Recognition{"Sqlite", BytesOf(std::string_view("SQLite format 3\0\x10\x00", 18)), 8192,
                    SourceKind::SqliteDatabase},
        Recognition{"RawBeacon", RawBeacon(), 251, SourceKind::SatnogsDataFile},
        // The same bytes at the head of a long file: a capture with bytes before its first FEND.
        Recognition{"AddressesAtHeadOfLongFile", RawBeacon(), 1025, SourceKind::KissCapture},
        // The address character 'q' (E2) is not upper case: not an AX.25 address.
        Recognition{"LowerCaseAddress", Bytes{0xE2, 0x82, 0xAC, 0x40, 0x40, 0x40, 0x62, 0x86, 0xA2, 0x40, 0x40,
                                              0x40, 0x40, 0x60, 0x03, 0xF0},
                    16, SourceKind::KissCapture},
        // An odd character byte (bit 0 set) is no address character either.
        Recognition{"OddAddressByte", Bytes{0xA3, 0x82, 0xAC, 0x40, 0x40, 0x40, 0x62, 0x86, 0xA2, 0x40, 0x40,
                                            0x40, 0x40, 0x60, 0x03, 0xF0},
                    16, SourceKind::KissCapture},
        Recognition{"TooShortForTwoAddresses", Bytes{0xA2, 0x82, 0xAC, 0x40, 0x40, 0x40, 0x62, 0x86, 0xA2, 0x01},
                    10, SourceKind::KissCapture}),
    [](const auto& info) { return std::string(info.param.name); });

struct Line {
    const char* name;
    const char* text;
    std::optional<std::int64_t> receivedMs;
    Bytes frame;
};

class ReadSatnogsLineTest : public testing::TestWithParam<Line> {};

TEST_P(ReadSatnogsLineTest, ReadsTimeAndFrameOrNothing)
{
    const auto frame = ReadSatnogsLine(GetParam().text);
    ASSERT_EQ(frame.has_value(), GetParam().receivedMs.has_value());
    if (!frame) return;
    EXPECT_EQ(frame->receivedMs, *GetParam().receivedMs);
    EXPECT_EQ(frame->frame, GetParam().frame);
}

// 2023-05-03T07:38:56Z in milliseconds.
constexpr std::int64_t kTime = 1683099536000;

INSTANTIATE_TEST_SUITE_P(Lines, ReadSatnogsLineTest,
                         testing::Values(Line{"UpperCase", "2023-05-03 07:38:56|A282AC", kTime, {0xA2, 0x82, 0xAC}},
                                         Line{"LowerCase", "2023-05-03 07:38:56|a2c0ff", kTime, {0xA2, 0xC0, 0xFF}},
                                         Line{"OddDigits", "2023-05-03 07:38:56|A28", std::nullopt, {}},
                                         Line{"NoFrame", "2023-05-03 07:38:56|", std::nullopt, {}},
                                         Line{"NotHex", "2023-05-03 07:38:56|A2G2", std::nullopt, {}},
                                         Line{"NoBar", "2023-05-03 07:38:56 A282", std::nullopt, {}},
                                         Line{"TimeWithT", "2023-05-03T07:38:56|A282", std::nullopt, {}},
                                         Line{"BlankInHex", "2023-05-03 07:38:56|A2 82", std::nullopt, {}},
                                         Line{"NoSuchTime", "2023-05-03 25:38:56|A282", std::nullopt, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DataFileName {
    const char* name;
    const char* fileName;
    std::optional<std::int64_t> receivedMs;
};

class DataFileTimeTest : public testing::TestWithParam<DataFileName> {};

TEST_P(DataFileTimeTest, TakesTheTimeFromTheName)
{
    EXPECT_EQ(DataFileTime(GetParam().fileName), GetParam().receivedMs);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DataFileTimeTest,
    testing::Values(DataFileName{"Plain", "data_7523871_2023-05-03T07-38-56", kTime},
                    DataFileName{"Numbered", "data_7523871_2023-05-03T07-38-56_2", kTime},
                    DataFileName{"NumberedTwoDigits", "data_7523871_2023-05-03T07-38-56_12", kTime},
                    DataFileName{"EmptyNumber", "data_7523871_2023-05-03T07-38-56_", std::nullopt},
                    DataFileName{"Extension", "data_7523871_2023-05-03T07-38-56.bin", std::nullopt},
                    DataFileName{"ObservationNotANumber", "data_x_2023-05-03T07-38-56", std::nullopt},
                    DataFileName{"NoObservation", "data__2023-05-03T07-38-56", std::nullopt},
                    DataFileName{"ColonsInTime", "data_7523871_2023-05-03T07:38:56", std::nullopt},
                    DataFileName{"OtherPrefix", "frame_7523871_2023-05-03T07-38-56", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
