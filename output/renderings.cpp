#include "renderings.h"

#include "entry_catalogue.h"

#include <QDateTime>
#include <QTime>
#include <bit>
#include <charconv>
#include <cmath>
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

std::size_t Fixed2Chars(double value, char* out)
{
    if (!std::isfinite(value)) return 0;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0 && value != 0.0;  // negative zero reads "0.00"
    const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // value = mantissa * 2^exponent exactly.
    const std::uint64_t mantissa = biasedExponent == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int exponent = (biasedExponent == 0 ? 1 : biasedExponent) - 1075;

    std::uint64_t wholePart = 0;
    unsigned hundredths = 0;
    if (exponent >= 0) {
        if (exponent > 10) {
            // Whole numbers of 2^63 and more: rare enough for the general formatter.
            return static_cast<std::size_t>(
                std::to_chars(out, out + kFixed2MaxChars, value, std::chars_format::fixed, 2).ptr - out);
        }
        wholePart = mantissa << exponent;
    } else {
        // Round mantissa * 100 / 2^shift to a whole number of hundredths, exactly, ties to even.
        const int shift = -exponent;
        std::uint64_t cents = 0;
        if (shift < 120) {
            const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 100u;
            const unsigned __int128 one = 1;
            const unsigned __int128 remainder = scaled & ((one << shift) - 1);
            const unsigned __int128 half = one << (shift - 1);
            cents = static_cast<std::uint64_t>(scaled >> shift);
            if (remainder > half || (remainder == half && (cents & 1) != 0)) ++cents;
        }
        wholePart = cents / 100;
        hundredths = static_cast<unsigned>(cents % 100);
    }

    char* p = out;
    if (negative) *p++ = '-';
    p = std::to_chars(p, p + 24, wholePart).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + hundredths / 10);
    *p++ = static_cast<char>('0' + hundredths % 10);
    return static_cast<std::size_t>(p - out);
}

void AppendFixed2(std::string& out, double value, std::string_view decimalPoint)
{
    char text[kFixed2MaxChars];
    const std::size_t length = Fixed2Chars(value, text);
    if (length == 0) return;
    if (decimalPoint == ".") {
        out.append(text, length);
        return;
    }
    const std::size_t point = length - 3;
    out.append(text, point);
    out.append(decimalPoint);
    out.append(text + point + 1, 2);
}

QString Fixed2Text(double value, const RenderLocale& locale)
{
    char text[kFixed2MaxChars];
    const std::size_t length = Fixed2Chars(value, text);
    QString result = QString::fromLatin1(text, static_cast<qsizetype>(length));
    if (length != 0) result[static_cast<qsizetype>(length) - 3] = locale.decimalPoint;
    return result;
}

QString EntryText(const TelemetryRecord& record, int entry, const RenderLocale& locale)
{
    if (entry < kFirstEntry || entry > kLastEntry) return {};
    if (entry == 1) return SatelliteTimeText(static_cast<double>(record.fcpuRtcSeconds), locale);
    if (entry == 2) return ElapsedText(record.ptbRtcSeconds);
    if (entry == 3) return QString::number(record.resetCount);

    const double value = record.values[static_cast<std::size_t>(entry)];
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

QString PadRight(const QString& text, int width)
{
    const qsizetype missing = width - text.size();
    return missing > 0 ? text + QString(missing, u' ') : text;
}

}  // namespace qav1
