#include "renderings.h"

#include "entry_catalogue.h"

#include <QDateTime>
#include <QTime>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qav1 {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Far beyond any date a satellite clock gives, and well inside what QDateTime can form.
constexpr double kLargestSeconds = 1.0e15;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

QString Latin1Text(const char* first, const char* last)
{
    return QString::fromLatin1(first, static_cast<qsizetype>(last - first));
}

char* TwoDigits(char* out, std::int64_t value)
{
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

}  // namespace

QString SatelliteTimeText(double seconds, const RenderLocale& locale)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestSeconds) return {};
    const auto whole = static_cast<std::int64_t>(std::floor(seconds));
    static const QDateTime kEpoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime moment = kEpoch.addSecs(whole);
    if (!moment.isValid()) return {};
    // The clock is a calendar time: formatted in UTC, so no zone or daylight shift applies.
    if (whole - FloorDiv(whole, kSecondsPerDay) * kSecondsPerDay == 0) {
        return locale.locale.toString(moment, locale.shortDateFormat);
    }
    return locale.locale.toString(moment, locale.shortDateFormat + u' ' + locale.longTimeFormat);
}

QString ElapsedText(std::int32_t seconds)
{
    const std::int64_t s = seconds;
    const std::int64_t days = FloorDiv(s, kSecondsPerDay);
    const std::int64_t hours = FloorDiv(s - kSecondsPerDay * days, 3600);
    const std::int64_t minutes = FloorDiv(s - kSecondsPerDay * days - 3600 * hours, 60);
    const std::int64_t secs = s - kSecondsPerDay * days - 3600 * hours - 60 * minutes;

    char text[32];
    char* out = std::to_chars(text, text + sizeof text, days).ptr;
    *out++ = 'd';
    *out++ = ' ';
    out = TwoDigits(out, hours);
    *out++ = ':';
    out = TwoDigits(out, minutes);
    *out++ = ':';
    out = TwoDigits(out, secs);
    return Latin1Text(text, out);
}

QString CountText(double value)
{
    if (!std::isfinite(value)) return {};
    const double rounded = std::nearbyint(value);  // halves to even under the default mode
    char text[kFixed2MaxChars];
    if (rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max()) {
        const char* end = std::to_chars(text, text + sizeof text, static_cast<std::int32_t>(rounded)).ptr;
        return Latin1Text(text, end);
    }
    // Beyond the 32-bit range the whole number is written with all its digits.
    const char* end = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 0).ptr;
    return Latin1Text(text, end);
}

QString FlagText(double value)
{
    if (!std::isfinite(value)) return {};
    return std::nearbyint(value) == 1.0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

namespace {

// "00" to "99", two characters each.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

char* WriteDigitPair(char* out, std::uint64_t value)
{
    std::memcpy(out, &kDigitPairs[static_cast<std::size_t>(2 * value)], 2);
    return out + 2;
}

int DecimalDigits(std::uint64_t value)
{
    int digits = 1;
    for (; value >= 10000; value /= 10000) digits += 4;
    if (value >= 1000) return digits + 3;
    if (value >= 100) return digits + 2;
    if (value >= 10) return digits + 1;
    return digits;
}

// value in decimal digits, without leading zeros.
char* WriteWhole(char* out, std::uint64_t value)
{
    char* const end = out + DecimalDigits(value);
    char* p = end;
    while (value >= 100) {
        p -= 2;
        WriteDigitPair(p, value % 100);
        value /= 100;
    }
    if (value >= 10) {
        WriteDigitPair(p - 2, value);
    } else {
        p[-1] = static_cast<char>('0' + value);
    }
    return end;
}

// Below this magnitude of value * 100 a double's rounding error stays under 2^-13.
constexpr double kQuickLimit = 1099511627776.0;  // 2^40
constexpr double kTieMargin = 1.0 / 4096;        // 2^-12

// |value| * 100 rounded to a whole number exactly as the decimal digits of the double
// round (ties to even), from its mantissa and exponent; for |value| below 2^63.
std::uint64_t ExactCents(double magnitude)
{
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // magnitude = mantissa * 2^exponent exactly.
    const std::uint64_t mantissa = biasedExponent == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int exponent = (biasedExponent == 0 ? 1 : biasedExponent) - 1075;
    if (exponent >= 0) return (mantissa << exponent) * 100;  // whole numbers below 2^63 / 100
    const int shift = -exponent;
    // The mantissa is below 2^53, so its hundredfold fits 64 bits with room to spare;
    // shifted by more than 60 bits it lies below half a hundredth.
    if (shift > 60) return 0;
    const std::uint64_t scaled = mantissa * 100u;
    const std::uint64_t remainder = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    std::uint64_t cents = scaled >> shift;
    if (remainder > half || (remainder == half && (cents & 1) != 0)) ++cents;
    return cents;
}

// |value| * 100 to the nearest whole number. One multiplication settles it unless the
// product lies so near a half that its rounding error could matter; then the exact path.
std::uint64_t Cents(double magnitude)
{
    const double scaled = magnitude * 100.0;
    if (scaled < kQuickLimit) {
        const auto nearest = static_cast<std::uint64_t>(scaled + 0.5);
        const double distance = scaled - static_cast<double>(nearest);  // exact, in -0.5..0.5
        if (0.5 - std::fabs(distance) > kTieMargin) return nearest;
    }
    return ExactCents(magnitude);
}

// Whole numbers from here on (2^63 / 100 and more) go to the general formatter.
constexpr double kLargestQuickMagnitude = 92233720368547758.0;

}  // namespace

char* WriteFixed2(char* out, double value, std::string_view decimalPoint)
{
    if (!std::isfinite(value)) return out;
    const double magnitude = std::fabs(value);
    if (magnitude >= kLargestQuickMagnitude) {
        char* end = std::to_chars(out, out + kFixed2MaxChars, value, std::chars_format::fixed, 2).ptr;
        char* point = end - 3;
        std::memmove(point + decimalPoint.size(), point + 1, 2);
        std::memcpy(point, decimalPoint.data(), decimalPoint.size());
        return point + decimalPoint.size() + 2;
    }
    if (value < 0) *out++ = '-';  // negative zero is not negative and reads "0.00"
    const std::uint64_t cents = Cents(magnitude);
    if (cents < 10000) {
        // Most telemetry has a whole part below 100: its one or two digits are copied from
        // the pair table without a branch on how many, which a mix of lengths mispredicts.
        const auto whole = static_cast<std::size_t>(cents / 100);
        const std::size_t oneDigit = whole < 10 ? 1 : 0;
        std::memcpy(out, &kDigitPairs[2 * whole + oneDigit], 2);
        out += 2 - oneDigit;
    } else {
        out = WriteWhole(out, cents / 100);
    }
    if (decimalPoint.size() == 1) {
        *out++ = decimalPoint.front();
    } else {
        std::memcpy(out, decimalPoint.data(), decimalPoint.size());
        out += decimalPoint.size();
    }
    return WriteDigitPair(out, cents % 100);
}

std::size_t Fixed2Chars(double value, char* out)
{
    return static_cast<std::size_t>(WriteFixed2(out, value, ".") - out);
}

void AppendFixed2(std::string& out, double value, std::string_view decimalPoint)
{
    char text[kFixed2MaxChars + 8];
    out.append(text, WriteFixed2(text, value, decimalPoint));
}

QString Fixed2Text(double value, const RenderLocale& locale)
{
    char text[kFixed2MaxChars];
    const std::size_t length = Fixed2Chars(value, text);
    QString result = QString::fromLatin1(text, static_cast<qsizetype>(length));
    if (length != 0) result[static_cast<qsizetype>(length) - 3] = locale.decimalPoint;
    return result;
}

QString ValueEntryText(int entry, double value, const RenderLocale& locale)
{
    if (!IsValueEntry(entry)) return {};
    switch (EntryCatalogue()[static_cast<std::size_t>(entry)].displayClass) {
    case DisplayClass::Count:
        return CountText(value);
    case DisplayClass::Flag:
        return FlagText(value);
    case DisplayClass::SatelliteTime:
    case DisplayClass::Elapsed:
    case DisplayClass::Fixed2:
        break;
    }
    return Fixed2Text(value, locale);
}

QString EntryText(const TelemetryRecord& record, int entry, const RenderLocale& locale)
{
    if (IsValueEntry(entry)) return ValueEntryText(entry, record.values[static_cast<std::size_t>(entry)], locale);
    if (!IsIntegerEntry(entry)) return {};
    const std::int32_t value = record.*IntegerField(entry);
    switch (EntryCatalogue()[static_cast<std::size_t>(entry)].displayClass) {
    case DisplayClass::SatelliteTime:
        return SatelliteTimeText(static_cast<double>(value), locale);
    case DisplayClass::Elapsed:
        return ElapsedText(value);
    case DisplayClass::Count:
    case DisplayClass::Flag:
    case DisplayClass::Fixed2:
        break;
    }
    return QString::number(value);
}

QString PadRight(const QString& text, int width)
{
    const qsizetype missing = width - text.size();
    return missing > 0 ? text + QString(missing, u' ') : text;
}

}  // namespace qav1
