/*
 * Converts calendar fields to milliseconds since the epoch and reads times laid out in fixed-width
 * patterns. ReadUtcTime fills UtcFields one digit at a time and passes them to MillisecondsOf.
 * MillisecondsOf checks every field before counting days with DaysFromCivil. ReadUserTime tries
 * four patterns and widens the match into a span covering the precision written.
 */
#include "utc_time.h"

#include <array>

namespace qav1 {

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Days from 1970-01-01 to the date, in the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day)
{
    // Years are counted from March, which puts 29 February at the end of a year, so dayOfYear
    // needs no leap-day case. January and February therefore count as part of the previous year.
    year -= month <= 2 ? 1 : 0;
    // This floors the division for negative years: year -1 gives era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Example for 1970-01-01: year becomes 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra
    // 135080, and 4 × 146097 + 135080 − 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

constexpr bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int DaysInMonth(int year, int month)
{
    constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

std::optional<std::int64_t> MillisecondsOf(const UtcFields& f)
{
    // Every field is checked before any arithmetic, so an impossible date such as 30 February
    // gives nothing instead of rolling over into March.
    if (f.year < 0 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1 ||
        f.day > DaysInMonth(f.year, f.month) || f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 ||
        f.second < 0 || f.second > 59 || f.millisecond < 0 || f.millisecond > 999) {
        return std::nullopt;
    }
    return DaysFromCivil(f.year, f.month, f.day) * kMillisecondsPerDay + f.hour * 3'600'000LL + f.minute * 60'000LL +
           f.second * 1000LL + f.millisecond;
}

std::optional<std::int64_t> ReadUtcTime(std::string_view text, std::string_view pattern)
{
    if (text.size() != pattern.size()) return std::nullopt;
    // Year, month and day start at 0 so their digits build up from nothing; a pattern without them
    // leaves month and day at 0, which MillisecondsOf refuses. The time fields keep their default
    // of 0, so a shorter pattern reads the start of its last unit.
    UtcFields fields{.year = 0, .month = 0, .day = 0};
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        int* field = nullptr;
        switch (pattern[i]) {
        case 'Y': field = &fields.year; break;
        case 'M': field = &fields.month; break;
        case 'D': field = &fields.day; break;
        case 'h': field = &fields.hour; break;
        case 'm': field = &fields.minute; break;
        case 's': field = &fields.second; break;
        case 'f': field = &fields.millisecond; break;
        default:
            if (text[i] != pattern[i]) return std::nullopt;
            continue;
        }
        // Each digit shifts the field left by one place: "2023" builds 2, 20, 202 and then 2023.
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        *field = *field * 10 + (text[i] - '0');
    }
    return MillisecondsOf(fields);
}

std::optional<UtcSpan> ReadUserTime(std::string_view text)
{
    if (text.ends_with('Z')) text.remove_suffix(1);
    std::string written(text);
    // After any "Z" is dropped, a blank at position 10 between date and time becomes the "T" the
    // patterns expect.
    if (written.size() > 10 && written[10] == ' ') written[10] = 'T';
    struct Precision {
        std::string_view pattern;
        std::int64_t length;  // milliseconds the text covers
    };
    constexpr std::array<Precision, 4> kPrecisions{{
        {"YYYY-MM-DD", kMillisecondsPerDay},
        {"YYYY-MM-DDThh:mm", 60'000},
        {"YYYY-MM-DDThh:mm:ss", 1000},
        {"YYYY-MM-DDThh:mm:ss.fff", 1},
    }};
    // ReadUtcTime requires the lengths to match, so at most one pattern fits. For "2023-05-03",
    // the span runs from midnight to first + 86399999.
    for (const Precision& precision : kPrecisions) {
        if (const auto first = ReadUtcTime(written, precision.pattern)) {
            return UtcSpan{.first = *first, .last = *first + precision.length - 1};
        }
    }
    return std::nullopt;
}

}  // namespace qav1
