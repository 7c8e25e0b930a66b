/*
 * Turns the unescaped frame in the buffer into a TelemetryRecord, using one row of a constexpr
 * table per entry. Each row gives the field's slot, its reader and up to four calibration steps.
 * DecodeFrame expands the table at compile time into a fold over DecodeEntry<I>, so every row
 * becomes straight-line code with its slots and constants fixed. DecodeOneEntry reaches the same
 * instantiations through an array of function pointers. Within a row, ReadRaw reads the field,
 * ApplyStep runs the steps in order, and a failed LM20 step makes the stored value NaN.
 */
#include "frame_layout.h"

#include "field_readers.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace qav1 {
namespace {

// The magnetometers' offset: 2500 divided by 5, the quotient divided by 94.
constexpr double kMagnetometerOffset = 2500.0 / 5 / 94;

// Shorthands for the table's steps. Lm20 carries no constant because the transfer function has
// none.
constexpr CalibrationStep Add(double c) { return {CalibrationOp::Add, c}; }
constexpr CalibrationStep Sub(double c) { return {CalibrationOp::Subtract, c}; }
constexpr CalibrationStep Mul(double c) { return {CalibrationOp::Multiply, c}; }
constexpr CalibrationStep Div(double c) { return {CalibrationOp::Divide, c}; }
constexpr CalibrationStep Lm20() { return {CalibrationOp::Lm20, 0}; }

// Copies the steps in the order given, and stepCount ends as their number. At most
// kMaxCalibrationSteps fit in the steps array.
constexpr LayoutRow Row(int entry, int firstByte, FieldReader reader,
                        std::initializer_list<CalibrationStep> steps = {})
{
    LayoutRow row{entry, firstByte, reader, 0, 0, {}};
    for (const CalibrationStep& step : steps) row.steps[static_cast<std::size_t>(row.stepCount++)] = step;
    return row;
}

// A bit row has no steps, so the stored value is the bit itself, 0 or 1.
constexpr LayoutRow Flag(int entry, int byte, int bit)
{
    return LayoutRow{entry, byte, FieldReader::Bit, bit, 0, {}};
}

using enum FieldReader;

// Byte channels: b × 16 / 1000 is the channel's voltage.
constexpr LayoutRow ByteVolts(int entry, int byte) { return Row(entry, byte, Byte, {Mul(16), Div(1000)}); }
// Byte b becomes b × 16 / 1000 volts, then goes through the LM20 function into degrees Celsius.
constexpr LayoutRow ByteLm20(int entry, int byte) { return Row(entry, byte, Byte, {Mul(16), Div(1000), Lm20()}); }
// For example, b = 60 gives 60 × 16 / 10 − 75 = 21.
constexpr LayoutRow ByteBoardTemp(int entry, int byte) { return Row(entry, byte, Byte, {Mul(16), Div(10), Sub(75)}); }
// The factor is applied first. With factor 2 and b = 100: 200 × 16 / 1000 = 3.2.
constexpr LayoutRow ByteScaledVolts(int entry, int byte, double factor)
{
    return Row(entry, byte, Byte, {Mul(factor), Mul(16), Div(1000)});
}
// For example, b = 100 and factor 5 give 100 × 0.016 × 5 / 2 = 4.0.
constexpr LayoutRow ByteMonitor(int entry, int byte, double factor)
{
    return Row(entry, byte, Byte, {Mul(0.016), Mul(factor), Div(2)});
}

// Entry, first byte, reader and calibration, in decode order. A multiplication by a
// constant is written value × constant: IEEE multiplication is commutative.
constexpr std::array<LayoutRow, kLastEntry> kFrameLayout{{
    Row(1, 29, S32), Row(2, 33, S32), Row(3, 37, S32),
    Row(4, 41, U16), Row(5, 43, U16),
    Row(6, 45, U16, {Div(10)}),
    Row(7, 47, U16, {Sub(2500)}), Row(8, 49, U16, {Sub(2500)}),
    Row(9, 51, U16, {Mul(0.48)}),
    Row(10, 55, U16),  // 10 and 11 take their fields in the reverse of frame order
    Row(11, 53, U16, {Mul(0.0117)}),
    Row(12, 57, U16), Row(13, 59, U16), Row(14, 61, U16), Row(15, 63, U16), Row(16, 65, U16), Row(17, 67, U16),
    Row(18, 69, U16, {Div(5)}), Row(19, 71, U16, {Div(5)}),
    Row(20, 73, U16, {Mul(16)}),  // bytes 73..74 also feed entry 123
    Row(21, 75, U16, {Mul(0.055)}),
    Row(22, 77, U16),
    Row(23, 79, U16, {Div(5)}), Row(24, 81, U16, {Div(2)}), Row(25, 83, U16, {Div(10)}),
    Row(26, 85, U16, {Mul(2.5), Div(1000)}),
    Row(27, 87, U16, {Div(4096), Mul(2.5), Sub(0.986), Div(0.00355)}),
    Row(28, 89, U16, {Mul(4.3), Div(1000)}),
    Row(29, 91, U16, {Div(2)}), Row(30, 93, U16, {Div(5)}),
    Row(31, 95, S16), Row(32, 97, S16),
    Row(33, 99, U16),
    Row(34, 101, F32),
    Row(35, 105, U16),
    Row(36, 107, U32), Row(37, 111, U32),
    // Bytes 115..116 belong to entry 148, decoded last.
    Row(38, 117, S16, {Mul(2048), Div(3124), Div(512)}),
    Row(39, 119, S16, {Mul(2048), Div(3124), Div(512)}),
    Row(40, 121, S16, {Mul(2048), Div(3124), Div(512)}),
    Row(41, 123, S16, {Mul(0.0125)}), Row(42, 125, S16, {Mul(0.0125)}), Row(43, 127, S16, {Mul(0.0125)}),
    Row(44, 129, S16, {Mul(0.14), Add(25)}), Row(45, 131, S16, {Mul(0.14), Add(25)}),
    Row(46, 133, S16, {Mul(0.14), Add(25)}),
    Row(47, 135, S16, {Mul(3.33), Div(1000)}), Row(48, 137, S16, {Mul(3.33), Div(1000)}),
    Row(49, 139, S16, {Mul(3.33), Div(1000)}),
    Row(50, 141, S16, {Div(2000)}), Row(51, 143, S16, {Div(2000)}), Row(52, 145, S16, {Div(2000)}),
    // Side panels: two magnetometers, a sun sensor and a temperature each. The signedness
    // differs between panels and is exact as given.
    Row(53, 147, U16, {Sub(kMagnetometerOffset)}), Row(54, 149, U16, {Sub(kMagnetometerOffset)}),
    Row(55, 151, U16, {Div(1000)}), Row(56, 153, U16, {Div(1000), Lm20()}),
    Row(57, 155, U16, {Sub(kMagnetometerOffset)}), Row(58, 157, U16, {Sub(kMagnetometerOffset)}),
    Row(59, 159, U16, {Div(1000)}), Row(60, 161, U16, {Div(1000), Lm20()}),
    Row(61, 163, S16, {Sub(kMagnetometerOffset)}), Row(62, 165, S16, {Sub(kMagnetometerOffset)}),
    Row(63, 167, S16, {Div(1000)}), Row(64, 169, U16, {Div(1000), Lm20()}),
    Row(65, 171, S16, {Sub(kMagnetometerOffset)}), Row(66, 173, S16, {Sub(kMagnetometerOffset)}),
    Row(67, 175, S16, {Div(1000)}), Row(68, 177, U16, {Div(1000), Lm20()}),
    Row(69, 179, S16, {Div(1000)}), Row(70, 181, S16, {Div(1000)}),
    Row(71, 183, S16, {Div(1000)}), Row(72, 185, U16, {Div(1000), Lm20()}),
    Row(73, 187, S16, {Div(1000)}), Row(74, 189, S16, {Div(1000)}),
    Row(75, 191, S16, {Div(1000)}), Row(76, 193, U16, {Div(1000), Lm20()}),
    // Status bits; bit 7 of byte 196 belongs to no entry.
    Flag(77, 195, 0), Flag(78, 195, 1), Flag(79, 195, 2), Flag(80, 195, 3),
    Flag(81, 195, 4), Flag(82, 195, 5), Flag(83, 195, 6), Flag(84, 195, 7),
    Flag(85, 196, 0), Flag(86, 196, 1), Flag(87, 196, 2), Flag(88, 196, 3),
    Flag(89, 196, 4), Flag(90, 196, 5), Flag(91, 196, 6),
    Flag(92, 197, 0), Flag(93, 197, 1), Flag(94, 197, 2), Flag(95, 197, 3),
    Flag(96, 197, 4), Flag(97, 197, 5), Flag(98, 197, 6), Flag(99, 197, 7),
    // Byte channels.
    Row(100, 198, Byte), Row(101, 199, Byte),
    Row(102, 200, Byte, {Mul(16), Div(1000), Mul(5.424)}), Row(103, 201, Byte, {Mul(16), Div(1000), Mul(5.424)}),
    Row(104, 202, Byte, {Mul(16), Div(1000), Mul(5.424)}), Row(105, 203, Byte, {Mul(16), Div(1000), Mul(5.424)}),
    ByteLm20(106, 204), ByteLm20(107, 205), ByteLm20(108, 206), ByteLm20(109, 207),
    ByteLm20(110, 208), ByteLm20(111, 209), ByteLm20(112, 210),
    ByteScaledVolts(113, 211, 2),
    ByteVolts(114, 212),
    Row(115, 213, Byte, {Mul(16), Div(1000), Mul(100), Sub(75)}),
    ByteScaledVolts(116, 214, 2),
    ByteScaledVolts(117, 215, 4.3),
    ByteVolts(118, 216),
    Row(119, 217, Byte, {Mul(16)}), Row(120, 218, Byte, {Mul(16)}),
    ByteBoardTemp(121, 219),
    ByteScaledVolts(122, 220, 2),
    Row(123, 73, U16, {Mul(4.333), Div(1000)}),  // byte 221 belongs to no entry
    ByteVolts(124, 222),
    ByteLm20(125, 223),
    ByteVolts(126, 224),
    Row(127, 225, Byte, {Mul(16), Div(1000), Mul(50.0 / 33)}),
    Row(128, 226, Byte, {Mul(16), Div(1000), Mul(50.0 / 33)}),
    ByteBoardTemp(129, 227),
    ByteVolts(130, 228), ByteVolts(131, 229),
    Row(132, 230, Byte, {Mul(16)}), Row(133, 231, Byte, {Mul(16)}),
    ByteBoardTemp(134, 232),
    ByteVolts(135, 233),
    ByteScaledVolts(136, 234, 2), ByteScaledVolts(137, 235, 4), ByteScaledVolts(138, 236, 2),
    Row(139, 237, Byte, {Mul(2)}), Row(140, 238, Byte, {Mul(2)}), Row(141, 239, Byte, {Mul(2)}),
    ByteMonitor(142, 240, 7.34), ByteMonitor(143, 241, 3.3), ByteMonitor(144, 242, 5),
    Row(145, 243, Byte), Row(146, 244, Byte),
    Row(147, 245, Byte, {Div(1000)}),
    Row(148, 115, U16),
}};

// DecodeOneEntry picks a row by its position from the entry number. That lookup holds only while
// row k carries entry k + 1, so a row out of place fails the build here.
constexpr bool EntriesInDecodeOrder()
{
    for (std::size_t k = 0; k < kFrameLayout.size(); ++k) {
        if (kFrameLayout[k].entry != static_cast<int>(k) + 1) return false;
    }
    return true;
}
static_assert(EntriesInDecodeOrder(), "one row per entry, in ascending entry order");

// DecodeFrame walks the table at compile time: every row becomes its own few
// instructions, with its slots and constants fixed, in table order.

// The raw value of row I's field. Every field of the layout lies inside the buffer, which
// the fixed-slot readers check at compile time, so no read can fail.
template <std::size_t I>
double ReadRaw(const FrameBuffer& buffer)
{
    // A constexpr copy of the row, so its reader, firstByte and bit can be template arguments and
    // the untaken branches are discarded.
    constexpr LayoutRow row = kFrameLayout[I];
    if constexpr (row.reader == S16) {
        return ReadS16At<row.firstByte>(buffer);
    } else if constexpr (row.reader == U16) {
        return ReadU16At<row.firstByte>(buffer);
    } else if constexpr (row.reader == U32) {
        return ReadU32At<row.firstByte>(buffer);
    } else if constexpr (row.reader == F32) {
        return static_cast<double>(ReadF32At<row.firstByte>(buffer));
    } else if constexpr (row.reader == Byte) {
        // Byte reads call At directly instead of a fixed-slot reader, so they need their own
        // compile-time bounds check.
        static_assert(FrameBuffer::Holds(row.firstByte));
        return buffer.At(row.firstByte);
    } else {
        static_assert(row.reader == Bit && FrameBuffer::Holds(row.firstByte));
        // Masking, then dividing by the mask, gives exactly 0 or 1. For bit 3 and byte 0x0C: 0x0C
        // & 8 = 8, and 8 / 8 = 1.
        constexpr int mask = 1 << row.bit;
        return static_cast<double>(buffer.At(row.firstByte) & mask) / mask;
    }
}

// Applies operation S of row I to the value; the LM20 function may leave no value.
template <std::size_t I, std::size_t S>
void ApplyStep(double& value, bool& hasValue)
{
    // S runs only below the row's stepCount, so the default-filled steps past it are never
    // applied.
    constexpr CalibrationStep step = kFrameLayout[I].steps[S];
    if constexpr (step.op == CalibrationOp::Add) {
        value = value + step.constant;
    } else if constexpr (step.op == CalibrationOp::Subtract) {
        value = value - step.constant;
    } else if constexpr (step.op == CalibrationOp::Multiply) {
        value = value * step.constant;
    } else if constexpr (step.op == CalibrationOp::Divide) {
        value = value / step.constant;
    } else {
        // Once an LM20 step fails, hasValue stays false through every later step. The value is set
        // to 0 so that the later arithmetic still runs on a finite number, and DecodeEntry then
        // stores NaN in its place.
        const auto celsius = Lm20Celsius(value);
        hasValue = hasValue && celsius.has_value();
        value = celsius.value_or(0);
    }
}

// One entry: read, calibrate, store. The integer entries keep the reader's 32-bit result.
template <std::size_t I>
void DecodeEntry(const FrameBuffer& buffer, TelemetryRecord& record)
{
    constexpr LayoutRow row = kFrameLayout[I];
    // Integer entries are written through the member pointer that IntegerField gives. The
    // assertion requires them to be plain S32 reads with no steps, so a table edit that gives one
    // a calibration fails to build.
    if constexpr (IsIntegerEntry(row.entry)) {
        static_assert(row.reader == S32 && row.stepCount == 0);
        record.*IntegerField(row.entry) = ReadS32At<row.firstByte>(buffer);
    } else {
        // Every other entry must be a value entry read by a reader other than S32.
        static_assert(IsValueEntry(row.entry) && row.reader != S32);
        double value = ReadRaw<I>(buffer);
        bool hasValue = true;
        // Expands to one ApplyStep call per step, in ascending S, so the calibration runs in table
        // order.
        [&]<std::size_t... S>(std::index_sequence<S...>) {
            (ApplyStep<I, S>(value, hasValue), ...);
        }(std::make_index_sequence<static_cast<std::size_t>(row.stepCount)>{});
        // values is indexed by entry number, not by row position.
        record.values[static_cast<std::size_t>(row.entry)] = hasValue ? value : std::numeric_limits<double>::quiet_NaN();
    }
}

}  // namespace

// Inverts the LM20 transfer curve: T = −1481.96 + √(2196200 + (1.8639 − V) / 3.88e−6). For 1.6 V:
// (0.2639 / 3.88e−6) ≈ 68015, √2264215 ≈ 1504.73, so about 22.8 °C. Above about 10.385 V the
// radicand turns negative and there is no value.
std::optional<double> Lm20Celsius(double volts)
{
    const double d = 1.8639 - volts;
    const double q = d / 3.88e-6;
    const double s = 2196200 + q;
    if (s < 0) return std::nullopt;
    const double t = std::sqrt(s);
    return -1481.96 + t;
}

// A span over the static constexpr table, valid for the whole run.
std::span<const LayoutRow> FrameLayout()
{
    return kFrameLayout;
}

// The comma fold runs DecodeEntry in ascending I, that is, in entry order. Entries 20 and 123 each
// read bytes 73..74 for themselves. Entries the frame does not reach keep what the buffer or the
// record held before.
void DecodeFrame(const FrameBuffer& buffer, TelemetryRecord& record)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (DecodeEntry<I>(buffer, record), ...);
    }(std::make_index_sequence<kFrameLayout.size()>{});
}

// The array is built once, at compile time, from the same instantiations DecodeFrame inlines, so a
// single entry decodes bit for bit as in a full frame.
void DecodeOneEntry(const FrameBuffer& buffer, int entry, TelemetryRecord& record)
{
    using DecodeOne = void (*)(const FrameBuffer&, TelemetryRecord&);
    static constexpr auto kDecoders = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<DecodeOne, sizeof...(I)>{&DecodeEntry<I>...};
    }(std::make_index_sequence<kFrameLayout.size()>{});
    // A number for which IsEntry is false leaves the record untouched.
    if (IsEntry(entry)) kDecoders[static_cast<std::size_t>(entry - kFirstEntry)](buffer, record);
}

}  // namespace qav1
