// Every entry's field and calibration, checked against formulas written out here apart from
// the frame layout table: one row per entry 1..148 with the entry's field (first byte,
// width, signedness or bit) and its calibration as plain arithmetic. The frames the rows are
// checked on have distinct non-zero bytes, so that a wrong constant, a wrong step order, a
// wrong byte position, swapped bytes, a wrong signedness or two fields taken in the wrong
// order each change some stored value.

#include "frame_layout.h"

#include "frame_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// How a field's bytes make the raw value r.
enum class Field { S32, U32, S16, U16, F32, Byte, Bit };

constexpr int Width(Field field)
{
    switch (field) {
    case Field::S32:
    case Field::U32:
    case Field::F32: return 4;
    case Field::S16:
    case Field::U16: return 2;
    case Field::Byte:
    case Field::Bit: return 1;
    }
    return 0;
}

using Calibration = double (*)(double r);

struct EntryCase {
    int entry = 0;
    int firstByte = 0;
    Field field = Field::U16;
    int bit = 0;  // Field::Bit only
    Calibration calibrate = nullptr;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << "entry " << c.entry; }

// The sensor's transfer function, step by step; NaN where the square root has no value.
double Lm20(double v)
{
    const double d = 1.8639 - v;
    const double q = d / 3.88e-6;
    const double s = 2196200 + q;
    if (s < 0) return kNaN;
    return -1481.96 + std::sqrt(s);
}

double MagnetometerOffset()
{
    return (2500.0 / 5) / 94;
}

constexpr EntryCase Value(int entry, int firstByte, Field field, Calibration calibrate)
{
    return EntryCase{entry, firstByte, field, 0, calibrate};
}

constexpr EntryCase Flag(int entry, int byte, int bit)
{
    return EntryCase{entry, byte, Field::Bit, bit, [](double r) { return r; }};
}

using enum Field;

// clang-format off
const std::array<EntryCase, 148> kEntries{{
    Value(1, 29, S32, [](double r) { return r; }),
    Value(2, 33, S32, [](double r) { return r; }),
    Value(3, 37, S32, [](double r) { return r; }),
    Value(4, 41, U16, [](double r) { return r; }),
    Value(5, 43, U16, [](double r) { return r; }),
    Value(6, 45, U16, [](double r) { return r / 10; }),
    Value(7, 47, U16, [](double r) { return r - 2500; }),
    Value(8, 49, U16, [](double r) { return r - 2500; }),
    Value(9, 51, U16, [](double r) { return r * 0.48; }),
    Value(10, 55, U16, [](double r) { return r; }),
    Value(11, 53, U16, [](double r) { return r * 0.0117; }),
    Value(12, 57, U16, [](double r) { return r; }),
    Value(13, 59, U16, [](double r) { return r; }),
    Value(14, 61, U16, [](double r) { return r; }),
    Value(15, 63, U16, [](double r) { return r; }),
    Value(16, 65, U16, [](double r) { return r; }),
    Value(17, 67, U16, [](double r) { return r; }),
    Value(18, 69, U16, [](double r) { return r / 5; }),
    Value(19, 71, U16, [](double r) { return r / 5; }),
    Value(20, 73, U16, [](double r) { return r * 16; }),
    Value(21, 75, U16, [](double r) { return r * 0.055; }),
    Value(22, 77, U16, [](double r) { return r; }),
    Value(23, 79, U16, [](double r) { return r / 5; }),
    Value(24, 81, U16, [](double r) { return r / 2; }),
    Value(25, 83, U16, [](double r) { return r / 10; }),
    Value(26, 85, U16, [](double r) { return (2.5 * r) / 1000; }),
    Value(27, 87, U16, [](double r) { return (((r / 4096) * 2.5) - 0.986) / 0.00355; }),
    Value(28, 89, U16, [](double r) { return (4.3 * r) / 1000; }),
    Value(29, 91, U16, [](double r) { return r / 2; }),
    Value(30, 93, U16, [](double r) { return r / 5; }),
    Value(31, 95, S16, [](double r) { return r; }),
    Value(32, 97, S16, [](double r) { return r; }),
    Value(33, 99, U16, [](double r) { return r; }),
    Value(34, 101, F32, [](double r) { return r; }),
    Value(35, 105, U16, [](double r) { return r; }),
    Value(36, 107, U32, [](double r) { return r; }),
    Value(37, 111, U32, [](double r) { return r; }),
    Value(38, 117, S16, [](double r) { return ((r * 2048) / 3124) / 512; }),
    Value(39, 119, S16, [](double r) { return ((r * 2048) / 3124) / 512; }),
    Value(40, 121, S16, [](double r) { return ((r * 2048) / 3124) / 512; }),
    Value(41, 123, S16, [](double r) { return r * 0.0125; }),
    Value(42, 125, S16, [](double r) { return r * 0.0125; }),
    Value(43, 127, S16, [](double r) { return r * 0.0125; }),
    Value(44, 129, S16, [](double r) { return (r * 0.14) + 25; }),
    Value(45, 131, S16, [](double r) { return (r * 0.14) + 25; }),
    Value(46, 133, S16, [](double r) { return (r * 0.14) + 25; }),
    Value(47, 135, S16, [](double r) { return (r * 3.33) / 1000; }),
    Value(48, 137, S16, [](double r) { return (r * 3.33) / 1000; }),
    Value(49, 139, S16, [](double r) { return (r * 3.33) / 1000; }),
    Value(50, 141, S16, [](double r) { return r / 2000; }),
    Value(51, 143, S16, [](double r) { return r / 2000; }),
    Value(52, 145, S16, [](double r) { return r / 2000; }),
    Value(53, 147, U16, [](double r) { return r - MagnetometerOffset(); }),
    Value(54, 149, U16, [](double r) { return r - MagnetometerOffset(); }),
    Value(55, 151, U16, [](double r) { return r / 1000; }),
    Value(56, 153, U16, [](double r) { return Lm20(r / 1000); }),
    Value(57, 155, U16, [](double r) { return r - MagnetometerOffset(); }),
    Value(58, 157, U16, [](double r) { return r - MagnetometerOffset(); }),
    Value(59, 159, U16, [](double r) { return r / 1000; }),
    Value(60, 161, U16, [](double r) { return Lm20(r / 1000); }),
    Value(61, 163, S16, [](double r) { return r - MagnetometerOffset(); }),
    Value(62, 165, S16, [](double r) { return r - MagnetometerOffset(); }),
    Value(63, 167, S16, [](double r) { return r / 1000; }),
    Value(64, 169, U16, [](double r) { return Lm20(r / 1000); }),
    Value(65, 171, S16, [](double r) { return r - MagnetometerOffset(); }),
    Value(66, 173, S16, [](double r) { return r - MagnetometerOffset(); }),
    Value(67, 175, S16, [](double r) { return r / 1000; }),
    Value(68, 177, U16, [](double r) { return Lm20(r / 1000); }),
    Value(69, 179, S16, [](double r) { return r / 1000; }),
    Value(70, 181, S16, [](double r) { return r / 1000; }),
    Value(71, 183, S16, [](double r) { return r / 1000; }),
    Value(72, 185, U16, [](double r) { return Lm20(r / 1000); }),
    Value(73, 187, S16, [](double r) { return r / 1000; }),
    Value(74, 189, S16, [](double r) { return r / 1000; }),
    Value(75, 191, S16, [](double r) { return r / 1000; }),
    Value(76, 193, U16, [](double r) { return Lm20(r / 1000); }),
    Flag(77, 195, 0), Flag(78, 195, 1), Flag(79, 195, 2), Flag(80, 195, 3),
    Flag(81, 195, 4), Flag(82, 195, 5), Flag(83, 195, 6), Flag(84, 195, 7),
    Flag(85, 196, 0), Flag(86, 196, 1), Flag(87, 196, 2), Flag(88, 196, 3),
    Flag(89, 196, 4), Flag(90, 196, 5), Flag(91, 196, 6),
    Flag(92, 197, 0), Flag(93, 197, 1), Flag(94, 197, 2), Flag(95, 197, 3),
    Flag(96, 197, 4), Flag(97, 197, 5), Flag(98, 197, 6), Flag(99, 197, 7),
    Value(100, 198, Byte, [](double b) { return b; }),
    Value(101, 199, Byte, [](double b) { return b; }),
    Value(102, 200, Byte, [](double b) { return 5.424 * ((b * 16) / 1000); }),
    Value(103, 201, Byte, [](double b) { return 5.424 * ((b * 16) / 1000); }),
    Value(104, 202, Byte, [](double b) { return 5.424 * ((b * 16) / 1000); }),
    Value(105, 203, Byte, [](double b) { return 5.424 * ((b * 16) / 1000); }),
    Value(106, 204, Byte, [](double b) { return Lm20((b * 16) / 1000); }),
    Value(107, 205, Byte, [](double b) { return Lm20((b * 16) / 1000); }),
    Value(108, 206, Byte, [](double b) { return Lm20((b * 16) / 1000); }),
    Value(109, 207, Byte, [](double b) { return Lm20((b * 16) / 1000); }),
    Value(110, 208, Byte, [](double b) { return Lm20((b * 16) / 1000); }),
    Value(111, 209, Byte, [](double b) { return Lm20((b * 16) / 1000); }),
    Value(112, 210, Byte, [](double b) { return Lm20((b * 16) / 1000); }),
    Value(113, 211, Byte, [](double b) { return ((b * 2) * 16) / 1000; }),
    Value(114, 212, Byte, [](double b) { return (b * 16) / 1000; }),
    Value(115, 213, Byte, [](double b) { return (100 * ((b * 16) / 1000)) - 75; }),
    Value(116, 214, Byte, [](double b) { return ((b * 2) * 16) / 1000; }),
    Value(117, 215, Byte, [](double b) { return ((b * 4.3) * 16) / 1000; }),
    Value(118, 216, Byte, [](double b) { return (b * 16) / 1000; }),
    Value(119, 217, Byte, [](double b) { return b * 16; }),
    Value(120, 218, Byte, [](double b) { return b * 16; }),
    Value(121, 219, Byte, [](double b) { return ((b * 16) / 10) - 75; }),
    Value(122, 220, Byte, [](double b) { return ((b * 2) * 16) / 1000; }),
    Value(123, 73, U16, [](double r) { return (r * 4.333) / 1000; }),
    Value(124, 222, Byte, [](double b) { return (b * 16) / 1000; }),
    Value(125, 223, Byte, [](double b) { return Lm20((b * 16) / 1000); }),
    Value(126, 224, Byte, [](double b) { return (b * 16) / 1000; }),
    Value(127, 225, Byte, [](double b) { return ((b * 16) / 1000) * (50.0 / 33); }),
    Value(128, 226, Byte, [](double b) { return ((b * 16) / 1000) * (50.0 / 33); }),
    Value(129, 227, Byte, [](double b) { return ((b * 16) / 10) - 75; }),
    Value(130, 228, Byte, [](double b) { return (b * 16) / 1000; }),
    Value(131, 229, Byte, [](double b) { return (b * 16) / 1000; }),
    Value(132, 230, Byte, [](double b) { return b * 16; }),
    Value(133, 231, Byte, [](double b) { return b * 16; }),
    Value(134, 232, Byte, [](double b) { return ((b * 16) / 10) - 75; }),
    Value(135, 233, Byte, [](double b) { return (b * 16) / 1000; }),
    Value(136, 234, Byte, [](double b) { return ((b * 2) * 16) / 1000; }),
    Value(137, 235, Byte, [](double b) { return ((b * 4) * 16) / 1000; }),
    Value(138, 236, Byte, [](double b) { return ((b * 2) * 16) / 1000; }),
    Value(139, 237, Byte, [](double b) { return b * 2; }),
    Value(140, 238, Byte, [](double b) { return b * 2; }),
    Value(141, 239, Byte, [](double b) { return b * 2; }),
    Value(142, 240, Byte, [](double b) { return ((b * 0.016) * 7.34) / 2; }),
    Value(143, 241, Byte, [](double b) { return ((b * 0.016) * 3.3) / 2; }),
    Value(144, 242, Byte, [](double b) { return ((b * 0.016) * 5) / 2; }),
    Value(145, 243, Byte, [](double b) { return b; }),
    Value(146, 244, Byte, [](double b) { return b; }),
    Value(147, 245, Byte, [](double b) { return b / 1000; }),
    Value(148, 115, U16, [](double r) { return r; }),
}};
// clang-format on

// The six 16-bit temperature fields: the sensor function has a value only up to raw 10385.
bool IsWideTemperature(const EntryCase& c)
{
    constexpr std::array kEntries{56, 60, 64, 68, 72, 76};
    return std::ranges::find(kEntries, c.entry) != kEntries.end();
}

// r as the row's field gives it, assembled here from the frame's bytes.
double Raw(const BeaconFrameBuilder& frame, const EntryCase& c)
{
    std::uint64_t unsignedValue = 0;
    for (int k = Width(c.field) - 1; k >= 0; --k) unsignedValue = unsignedValue * 256 + frame.At(c.firstByte + k);
    switch (c.field) {
    case S32: return static_cast<double>(unsignedValue) - (unsignedValue >= 0x80000000U ? 4294967296.0 : 0.0);
    case S16: return static_cast<double>(unsignedValue) - (unsignedValue >= 0x8000U ? 65536.0 : 0.0);
    case U32:  // the byte counters deliver their whole unsigned range
    case U16:
    case Byte: return static_cast<double>(unsignedValue);
    case F32: return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(unsignedValue)));
    case Bit: return static_cast<double>((unsignedValue >> c.bit) & 1U);
    }
    return kNaN;
}

// Bytes handed out without repetition from first..last, in a stride coprime to the count.
class BytePool {
public:
    BytePool(int first, int last, int stride, int start) : first_(first), count_(last - first + 1), stride_(stride), next_(start) {}

    std::uint8_t Take()
    {
        if (taken_ == count_) throw std::logic_error("byte pool exhausted");
        ++taken_;
        const int value = first_ + next_ % count_;
        next_ += stride_;
        return static_cast<std::uint8_t>(value);
    }

private:
    int first_;
    int count_;
    int stride_;
    int next_;
    int taken_ = 0;
};

struct Pattern {
    std::string name;
    int stride;  // odd and no multiple of 11: coprime to both pool sizes
    int start;
    bool temperaturesWithoutValue;
    std::array<std::uint8_t, 3> statusBytes;  // bytes 195..197
};

// The frames every row is checked on. Within a frame the bytes 29..194 and 198..245 are all
// different and none is zero. The top byte of every 16- and 32-bit integer field and every
// byte channel lies in 80..FF, so a field read with the wrong signedness reads another value;
// the other bytes lie in 07..7F. The 16-bit temperature fields keep their raw value below
// 10386 with a top byte of 01..06, except in every fourth frame, where their top byte lies in
// 80..FF and none of them has a value. The status bytes alternate their bits in runs of one,
// two and four. Sixteen frames give every entry sixteen raw values, so that two steps taken
// in the wrong order, which round differently for some raw values only, are seen.
std::vector<Pattern> Patterns()
{
    constexpr std::array kStrides{37, 91, 53, 75, 3, 5, 7, 9, 13, 15, 17, 19, 21, 23, 25, 27};
    constexpr std::array<std::uint8_t, 8> kStatus{0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0, 0x96, 0x69};
    std::vector<Pattern> patterns;
    for (std::size_t i = 0; i < kStrides.size(); ++i) {
        patterns.push_back(Pattern{
            .name = "frame " + std::to_string(i),
            .stride = kStrides[i],
            .start = static_cast<int>(13 * i),
            .temperaturesWithoutValue = i % 4 == 3,
            .statusBytes = {kStatus[i % 8], kStatus[(i + 3) % 8], kStatus[(i + 6) % 8]},
        });
    }
    return patterns;
}

BeaconFrameBuilder PatternFrame(const Pattern& p)
{
    BytePool high(0x80, 0xFF, p.stride, p.start);
    BytePool low(0x07, 0x7F, p.stride, p.start);
    BytePool temperatureTop(0x01, 0x06, 1, p.start);
    BeaconFrameBuilder frame;
    std::set<int> filled;
    for (const EntryCase& c : kEntries) {
        if (c.field == Bit) continue;
        const int width = Width(c.field);
        for (int k = 0; k < width; ++k) {
            const int slot = c.firstByte + k;
            if (!filled.insert(slot).second) continue;  // a field that two entries read
            const bool top = k == width - 1 && c.field != F32;
            std::uint8_t byte = 0;
            if (top && IsWideTemperature(c)) byte = p.temperaturesWithoutValue ? high.Take() : temperatureTop.Take();
            else byte = top ? high.Take() : low.Take();
            frame.Byte(slot, byte);
        }
    }
    frame.Byte(221, high.Take());  // read by no entry, and like no neighbour
    for (int k = 0; k < 3; ++k) frame.Byte(195 + k, p.statusBytes[static_cast<std::size_t>(k)]);
    return frame;
}

TelemetryRecord Decode(const BeaconFrameBuilder& frame)
{
    FrameBuffer buffer;
    frame.LoadInto(buffer);
    TelemetryRecord record;
    DecodeFrame(buffer, record);
    return record;
}

bool SameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

class EntryCalibrationTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryCalibrationTest, StoresTheCalibratedValueOfItsField)
{
    const EntryCase& c = GetParam();
    for (const Pattern& pattern : Patterns()) {
        const BeaconFrameBuilder frame = PatternFrame(pattern);
        const double raw = Raw(frame, c);
        const double expected = c.calibrate(raw);
        const double stored = EntryValue(Decode(frame), c.entry);
        EXPECT_TRUE(SameDouble(stored, expected))
            << "frame " << pattern.name << ": raw " << raw << " should give " << expected << ", stored "
            << stored;
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryCalibrationTest, ::testing::ValuesIn(kEntries),
                         [](const auto& info) {
                             std::string name = std::to_string(info.param.entry);
                             return "Entry" + std::string(3 - name.size(), '0') + name;
                         });

// The frames' premise: no zero and no repeated byte among the fields' bytes, temperatures with
// a value in all frames but every fourth, the top bit set in every other integer field's top byte
// and in every byte channel.
TEST(EntryCalibrationFramesTest, HaveDistinctBytesAndTheIntendedRanges)
{
    for (const Pattern& pattern : Patterns()) {
        const BeaconFrameBuilder frame = PatternFrame(pattern);
        std::map<int, int> slotOfByte;
        for (int slot = 29; slot <= 245; ++slot) {
            if (slot >= 195 && slot <= 197) continue;
            const int byte = frame.At(slot);
            EXPECT_NE(byte, 0) << pattern.name << " slot " << slot;
            const auto [where, fresh] = slotOfByte.emplace(byte, slot);
            EXPECT_TRUE(fresh) << pattern.name << ": slots " << where->second << " and " << slot << " hold " << byte;
        }
        for (const EntryCase& c : kEntries) {
            if (IsWideTemperature(c)) {
                EXPECT_EQ(std::isnan(c.calibrate(Raw(frame, c))), pattern.temperaturesWithoutValue)
                    << pattern.name << " entry " << c.entry;
            } else if (c.field != Bit && c.field != F32) {
                EXPECT_GE(frame.At(c.firstByte + Width(c.field) - 1), 0x80) << pattern.name << " entry " << c.entry;
            }
        }
    }
}

// Which entries change when one bit of the frame flips: exactly the entries whose field holds
// that bit. Catches a field at the wrong byte or bit, and two fields taken in each other's
// place, for every entry.
TEST(EntryFieldTest, EveryFrameBitFeedsExactlyTheEntriesWhoseFieldHoldsIt)
{
    std::map<std::pair<int, int>, std::set<int>> readers;
    for (const EntryCase& c : kEntries) {
        for (int slot = c.firstByte; slot < c.firstByte + Width(c.field); ++slot) {
            for (int bit = 0; bit < 8; ++bit) {
                if (c.field != Bit || bit == c.bit) readers[{slot, bit}].insert(c.entry);
            }
        }
    }
    const BeaconFrameBuilder plainFrame = PatternFrame(Patterns().front());
    const TelemetryRecord plain = Decode(plainFrame);
    for (int slot = 1; slot <= BeaconFrameBuilder::kContentBytes; ++slot) {
        for (int bit = 0; bit < 8; ++bit) {
            BeaconFrameBuilder flipped = plainFrame;
            flipped.Byte(slot, static_cast<std::uint8_t>(plainFrame.At(slot) ^ (1U << bit)));
            const TelemetryRecord changed = Decode(flipped);
            std::set<int> differ;
            for (int entry = 1; entry <= 148; ++entry) {
                if (!SameDouble(EntryValue(plain, entry), EntryValue(changed, entry))) differ.insert(entry);
            }
            const auto expected = readers.find({slot, bit});
            EXPECT_EQ(differ, expected == readers.end() ? std::set<int>{} : expected->second)
                << "slot " << slot << " bit " << bit;
        }
    }
}

}  // namespace
}  // namespace qav1
