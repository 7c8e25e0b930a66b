#pragma once

// Times in UTC as the archive reads them from its sources and from the user, without time
// zones and without leap seconds: milliseconds since 1970-01-01T00:00:00Z. They are
// written by ReceptionTimeText (output/reception_time_text.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qav1 {

// The fields of a date and time, checked: month 1..12, a day the month has, hour 0..23,
// minute and second 0..59, milliseconds 0..999.
struct UtcFields {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};
std::optional<std::int64_t> MillisecondsOf(const UtcFields& fields);

// Reads a date and time laid out as pattern, where Y, M, D, h, m, s and f stand for one
// digit of the year, month, day, hour, minute, second and millisecond, and every other
// character must appear as it is: "YYYY-MM-DD hh:mm:ss" reads "2023-05-03 07:38:56".
// Nothing when the text does not fit the pattern or names no real time.
std::optional<std::int64_t> ReadUtcTime(std::string_view text, std::string_view pattern);

// A time the user gives as one end of a range, at the precision written: a day
// "2023-05-03", a minute "2023-05-03T07:38", a second "2023-05-03T07:38:56" or a
// millisecond "2023-05-03T07:38:56.077", each with an optional "Z". A blank may stand for
// the "T". The range it covers: its first and its last millisecond.
struct UtcSpan {
    std::int64_t first = 0;
    std::int64_t last = 0;
};
std::optional<UtcSpan> ReadUserTime(std::string_view text);

}  // namespace qav1
