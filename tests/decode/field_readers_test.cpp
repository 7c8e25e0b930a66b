/*
 * Tests the fixed-width readers over a FrameBuffer of slots 1 to 512, and the general
 * AssembleLittleEndian routine. ReadS16, ReadU16, ReadS32 and ReadU32 read little-endian from a
 * starting slot and give nullopt when any byte would fall outside the buffer. ReadF32 reinterprets
 * four bytes as a float and reads zero for missing slots. A sweep compares the integer readers
 * with AssembleLittleEndian at every start, and the assembler's own cases cover sign, index
 * defaults and its error paths.
 */
#include "field_readers.h"
#include "little_endian_model.h"

#include <gtest/gtest.h>
#include <ostream>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

namespace qav1 {
namespace {

// Stores the listed bytes into consecutive slots starting at firstSlot and leaves every other slot
// untouched.
FrameBuffer BufferWith(int firstSlot, std::initializer_list<std::uint8_t> bytes)
{
    FrameBuffer buffer;
    int slot = firstSlot;
    for (const std::uint8_t byte : bytes) buffer.Store(slot++, byte);
    return buffer;
}

// Each optional is the result expected from the reader of that width and sign at slot 100. The
// 16-bit readers see only the first two bytes, which is why TopBit32 gives 0 for s16 and u16.
struct IntegerCase {
    const char* name;
    std::vector<std::uint8_t> bytes;  // in slot order from slot 100
    std::optional<std::int16_t> s16;
    std::optional<std::int32_t> u16;
    std::optional<std::int32_t> s32;
    std::optional<std::uint32_t> u32;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

class IntegerReaderTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerReaderTest, ReadsLittleEndian)
{
    const IntegerCase& c = GetParam();
    FrameBuffer buffer;
    for (std::size_t k = 0; k < c.bytes.size(); ++k) buffer.Store(100 + static_cast<int>(k), c.bytes[k]);
    EXPECT_EQ(ReadS16(buffer, 100), c.s16);
    EXPECT_EQ(ReadU16(buffer, 100), c.u16);
    EXPECT_EQ(ReadS32(buffer, 100), c.s32);
    EXPECT_EQ(ReadU32(buffer, 100), c.u32);
}

// Bytes 01 02 03 04 read as 0x0201 at 16 bits and as 0x04030201 at 32 bits, the first slot being
// least significant. Bytes 00 00 00 80 read as INT32_MIN signed but 2147483648 unsigned.
INSTANTIATE_TEST_SUITE_P(
    Fields, IntegerReaderTest,
    ::testing::Values(
        IntegerCase{.name = "AllOnes16", .bytes = {0xFF, 0xFF, 0, 0}, .s16 = -1, .u16 = 65535, .s32 = 65535, .u32 = 65535},
        IntegerCase{.name = "TopBit16", .bytes = {0x00, 0x80, 0, 0}, .s16 = -32768, .u16 = 32768, .s32 = 32768, .u32 = 32768},
        IntegerCase{.name = "Largest16", .bytes = {0xFF, 0x7F, 0, 0}, .s16 = 32767, .u16 = 32767, .s32 = 32767, .u32 = 32767},
        IntegerCase{.name = "ByteOrder", .bytes = {0x01, 0x02, 0x03, 0x04}, .s16 = 0x0201, .u16 = 0x0201,
                    .s32 = 0x04030201, .u32 = 0x04030201},
        // The unsigned 32-bit reader delivers its whole range.
        IntegerCase{.name = "AllOnes32", .bytes = {0xFF, 0xFF, 0xFF, 0xFF}, .s16 = -1, .u16 = 65535, .s32 = -1,
                    .u32 = 4294967295U},
        IntegerCase{.name = "Largest32", .bytes = {0xFF, 0xFF, 0xFF, 0x7F}, .s16 = -1, .u16 = 65535,
                    .s32 = 2147483647, .u32 = 2147483647U},
        IntegerCase{.name = "TopBit32", .bytes = {0x00, 0x00, 0x00, 0x80}, .s16 = 0, .u16 = 0,
                    .s32 = std::numeric_limits<std::int32_t>::min(), .u32 = 2147483648U}),
    [](const auto& info) { return std::string(info.param.name); });

// A 16-bit field at 511 uses slots 511 and 512 and reads 0x0403. Starting at 512 it would need
// slot 513, so it fails, and a 32-bit field fails from 510 on. Slot 0, negative starts and the int
// extremes must all give nullopt.
TEST(FieldReaderTest, IntegerReadersFailOutsideTheBuffer)
{
    const FrameBuffer buffer = BufferWith(509, {1, 2, 3, 4});
    EXPECT_EQ(ReadS16(buffer, 511), std::optional<std::int16_t>(0x0403));
    EXPECT_EQ(ReadS16(buffer, 512), std::nullopt);
    EXPECT_EQ(ReadU16(buffer, 512), std::nullopt);
    EXPECT_EQ(ReadS32(buffer, 509), std::optional<std::int32_t>(0x04030201));
    EXPECT_EQ(ReadS32(buffer, 510), std::nullopt);
    EXPECT_EQ(ReadU32(buffer, 510), std::nullopt);
    for (const int position : {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        EXPECT_EQ(ReadS16(buffer, position), std::nullopt) << position;
        EXPECT_EQ(ReadU16(buffer, position), std::nullopt) << position;
        EXPECT_EQ(ReadS32(buffer, position), std::nullopt) << position;
        EXPECT_EQ(ReadU32(buffer, position), std::nullopt) << position;
    }
}

// The bytes are the IEEE 754 single-precision patterns written low byte first: 0x3F800000 is 1.0,
// 0xBFC00000 is -1.5 and 0xFF800000 is minus infinity. A NaN pattern must come back as NaN.
TEST(FieldReaderTest, F32TakesTheBitPattern)
{
    EXPECT_EQ(ReadF32(BufferWith(40, {0x00, 0x00, 0x80, 0x3F}), 40), 1.0F);
    EXPECT_EQ(ReadF32(BufferWith(40, {0x00, 0x00, 0xC0, 0xBF}), 40), -1.5F);
    EXPECT_EQ(ReadF32(BufferWith(40, {0x00, 0x00, 0x00, 0x00}), 40), 0.0F);
    EXPECT_EQ(ReadF32(BufferWith(40, {0x00, 0x00, 0x80, 0xFF}), 40), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(ReadF32(BufferWith(40, {0x01, 0x00, 0xC0, 0x7F}), 40)));
}

// Unlike the integer readers, ReadF32 has no failure result, so a field running off either end of
// the buffer still yields a float built with zero bytes.
TEST(FieldReaderTest, F32ReadsZeroOutsideTheBuffer)
{
    // Slots 510..512 and a zero in place of slot 513: the pattern 0x00800000.
    EXPECT_EQ(ReadF32(BufferWith(509, {0xFF, 0x00, 0x00, 0x80}), 510), std::numeric_limits<float>::min());
    // Slot 0 reads as zero, slots 1..3 give the upper bytes.
    EXPECT_EQ(ReadF32(BufferWith(1, {0x00, 0x80, 0x3F, 0x77}), 0), 1.0F);
}

// The readers against the general assembler, over every slot of a buffer whose bytes take
// every value (both signs) at every place in a field: the scratch array gets the field's
// bytes at indexes 1..w, as the assembler is handed them.
TEST(IntegerReaderTest, AgreeWithAssemblingTheFieldOnEverySlot)
{
    // 167 is odd, so any 256 consecutive slots hold every byte value exactly once. The second seed
    // shifts the values by 89, so each value also appears at other places within a field.
    for (const int seed : {0, 1}) {
        FrameBuffer buffer;
        for (int slot = 1; slot <= 512; ++slot) buffer.Store(slot, static_cast<std::uint8_t>((slot * 167 + seed * 89) & 0xFF));
        // Mirrors the readers: it gives nullopt as soon as a byte lies outside the buffer.
        // Otherwise it copies the field into scratch and asks the assembler for indexes 1 to
        // width, with base 1 and no message sink.
        const auto assembled = [&](int position, int width, bool isUnsigned) -> std::optional<double> {
            std::vector<std::uint8_t> scratch(4, 0);
            for (int k = 0; k < width; ++k) {
                if (!FrameBuffer::Holds(position + k)) return std::nullopt;
                scratch[static_cast<std::size_t>(k)] = buffer.At(position + k);
            }
            return AssembleLittleEndian(scratch, 1, 1, width, isUnsigned, {});
        };
        // Starts from -3 to 515 cover the failing starts before slot 1 and past the end as well as
        // every valid start.
        for (int position = -3; position <= 515; ++position) {
            EXPECT_EQ(ReadS16(buffer, position), assembled(position, 2, false)) << position;
            EXPECT_EQ(ReadU16(buffer, position), assembled(position, 2, true)) << position;
            EXPECT_EQ(ReadS32(buffer, position), assembled(position, 4, false)) << position;
            EXPECT_EQ(ReadU32(buffer, position), assembled(position, 4, true)) << position;
        }
    }
}

// bytes is addressed from index 1, first and last choose the field, value is the expected result,
// and message says whether exactly one error text must be reported.
struct AssembleCase {
    const char* name;
    std::vector<std::uint8_t> bytes;  // indexes 1..size
    int first;
    int last;
    bool isUnsigned;
    double value;
    bool message;
};

void PrintTo(const AssembleCase& c, std::ostream* os) { *os << c.name; }

class AssembleTest : public ::testing::TestWithParam<AssembleCase> {};

TEST_P(AssembleTest, AssemblesOrReports)
{
    const AssembleCase& c = GetParam();
    std::vector<std::string> messages;
    const double value = AssembleLittleEndian(c.bytes, 1, c.first, c.last, c.isUnsigned,
                                              [&](const std::string& m) { messages.push_back(m); });
    EXPECT_EQ(value, c.value);
    ASSERT_EQ(messages.size(), c.message ? 1U : 0U);
    if (c.message) {
        EXPECT_EQ(messages[0], "Start record can not be greater then End record...!");
    }
}

// 01 02 FF gives 0xFF0201 = 16712193 unsigned; signed, the top bit makes it 16712193 - 16777216 =
// -65023. A single byte is never signed, so FF stays 255. A last of 0 means the final index, so
// 2..4 gives 0x443322. The six signed bytes give 0x800504030201 - 2^48 = -140715946212863, exact
// in a double. First after last, or a negative first, reports the message and returns -1. A first
// of 0, or a last past the array, returns 0 silently.
INSTANTIATE_TEST_SUITE_P(
    Assemblies, AssembleTest,
    ::testing::Values(
        AssembleCase{.name = "SignedTopByte", .bytes = {0x01, 0x02, 0xFF}, .first = 1, .last = 3, .isUnsigned = false,
                     .value = -65023, .message = false},
        AssembleCase{.name = "UnsignedTopByte", .bytes = {0x01, 0x02, 0xFF}, .first = 1, .last = 3, .isUnsigned = true,
                     .value = 16712193, .message = false},
        AssembleCase{.name = "SingleByteNeverSigned", .bytes = {0xFF}, .first = 1, .last = 1, .isUnsigned = false,
                     .value = 255, .message = false},
        AssembleCase{.name = "LastZeroMeansLastIndex", .bytes = {0x11, 0x22, 0x33, 0x44}, .first = 2, .last = 0,
                     .isUnsigned = true, .value = 0x443322, .message = false},
        AssembleCase{.name = "SixBytesExact", .bytes = {1, 2, 3, 4, 5, 0x80}, .first = 1, .last = -5, .isUnsigned = false,
                     .value = -140715946212863.0, .message = false},
        AssembleCase{.name = "FirstAfterLast", .bytes = {1, 2, 3, 4}, .first = 3, .last = 2, .isUnsigned = true,
                     .value = -1, .message = true},
        AssembleCase{.name = "NegativeFirst", .bytes = {1, 2, 3, 4}, .first = -1, .last = 2, .isUnsigned = true,
                     .value = -1, .message = true},
        AssembleCase{.name = "FirstZeroFailsQuietly", .bytes = {1, 2, 3, 4}, .first = 0, .last = 2, .isUnsigned = true,
                     .value = 0, .message = false},
        AssembleCase{.name = "LastBeyondArray", .bytes = {1, 2, 3, 4}, .first = 1, .last = 5, .isUnsigned = true,
                     .value = 0, .message = false}),
    [](const auto& info) { return std::string(info.param.name); });

// The second argument is the array's lowest index. With base 0, indexes 1..2 give 0x3020, and a
// first of 0 with a last of 0 (the final index, 2) reads all three bytes as 0x302010.
TEST(AssembleTest, HonoursTheArraysOwnIndexRange)
{
    const std::vector<std::uint8_t> bytes{0x10, 0x20, 0x30};  // indexes 0..2
    EXPECT_EQ(AssembleLittleEndian(bytes, 0, 1, 2, true, {}), 0x3020);
    EXPECT_EQ(AssembleLittleEndian(bytes, 0, 0, 0, true, {}), 0x302010);
}

}  // namespace
}  // namespace qav1
