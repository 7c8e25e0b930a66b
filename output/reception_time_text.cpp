#include "reception_time_text.h"

#include <charconv>

namespace qav1 {

namespace {

constexpr std::uint64_t kMsPerSecond = 1000;
constexpr std::uint64_t kSecondsPerDay = 86400;
constexpr std::uint64_t kLargestFourDigitYear = 9999;

// Writes value with exactly width digits, leading zeros added.
char* WriteDigits(char* out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

struct CivilDate {
    std::uint64_t year;
    unsigned month;  // 1..12
    unsigned day;    // 1..31
};

// The proleptic Gregorian date of a day counted from 1970-01-01 (day 0). The calendar
// repeats every 400 years (146097 days); within such an era, counted from 1 March so that
// the leap day falls at its end, the year and the day of the year follow by division.
CivilDate DateOfDay(std::uint64_t daysSince1970)
{
    constexpr std::uint64_t kDaysPerEra = 146097;
    constexpr std::uint64_t kDaysFromMarch0000To1970 = 719468;
    const std::uint64_t days = daysSince1970 + kDaysFromMarch0000To1970;
    const std::uint64_t era = days / kDaysPerEra;
    const std::uint64_t dayOfEra = days - era * kDaysPerEra;                                           // 0..146096
    const std::uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // 0..399
    const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // 0..365, from 1 March
    const std::uint64_t monthFromMarch = (5 * dayOfYear + 2) / 153;                                   // 0..11
    const auto day = static_cast<unsigned>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    const std::uint64_t year = era * 400 + yearOfEra + (month <= 2 ? 1 : 0);
    return CivilDate{.year = year, .month = month, .day = day};
}

}  // namespace

char* WriteReceptionTime(char* out, std::uint64_t msSince1970)
{
    const std::uint64_t seconds = msSince1970 / kMsPerSecond;
    const std::uint64_t secondOfDay = seconds % kSecondsPerDay;
    const CivilDate date = DateOfDay(seconds / kSecondsPerDay);
    if (date.year <= kLargestFourDigitYear) {
        out = WriteDigits(out, date.year, 4);
    } else {
        *out++ = '+';
        out = std::to_chars(out, out + 20, date.year).ptr;
    }
    *out++ = '-';
    out = WriteDigits(out, date.month, 2);
    *out++ = '-';
    out = WriteDigits(out, date.day, 2);
    *out++ = 'T';
    out = WriteDigits(out, secondOfDay / 3600, 2);
    *out++ = ':';
    out = WriteDigits(out, secondOfDay / 60 % 60, 2);
    *out++ = ':';
    out = WriteDigits(out, secondOfDay % 60, 2);
    *out++ = '.';
    out = WriteDigits(out, msSince1970 % kMsPerSecond, 3);
    *out++ = 'Z';
    return out;
}

std::string ReceptionTimeText(std::uint64_t msSince1970)
{
    char text[kReceptionTimeMaxChars];
    return std::string(text, WriteReceptionTime(text, msSince1970));
}

std::string ReceptionTimeText(const TelemetryRecord& record)
{
    return record.hasReceptionTime ? ReceptionTimeText(record.receptionMs) : std::string();
}

}  // namespace qav1
