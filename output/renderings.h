#pragma once

#include "render_locale.h"
#include "record_model.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qav1 {

// The texts made of decoded values. Pure functions of their arguments and the locale.
// A value that is not a finite number ("no value") renders as the empty text.

// Date and time of a satellite clock reading (seconds since 1970-01-01 00:00:00, read as a
// calendar time in no zone): short date, a blank, long time; the date alone at midnight.
QString SatelliteTimeText(double seconds, const RenderLocale& locale);

// Days and clock of a plain count of seconds: "1d 01:01:01", "-1d 23:59:59".
QString ElapsedText(std::int32_t seconds);

// Whole number, halves to even: 12.5 gives "12", -0.5 gives "0". A whole number outside
// the signed 32-bit range is written with all its digits.
QString CountText(double value);

// "TRUE" when the value rounds (halves to even) to 1, else "FALSE".
QString FlagText(double value);

// Fixed point with two decimals and the locale's decimal separator, no grouping.
QString Fixed2Text(double value, const RenderLocale& locale);

// The text of entry k (1..148) of a record by its display class; an integer entry of
// class Count is written whole.
QString EntryText(const TelemetryRecord& record, int entry, const RenderLocale& locale);

// The text of value entry k (4..148) holding value, as EntryText gives it; empty for any
// other k.
QString ValueEntryText(int entry, double value, const RenderLocale& locale);

// The text followed by spaces up to width characters; a longer text is never cut.
QString PadRight(const QString& text, int width);

// Room for the longest Fixed2 text of any double: 309 integer digits, sign, point, two decimals.
inline constexpr std::size_t kFixed2MaxChars = 320;

// The Fixed2 text with "." as decimal point into out (room for kFixed2MaxChars); returns
// its length, 0 for a value that is not finite. The digits are those std::to_chars gives
// with two decimals (exact, ties to even), except that negative zero is written "0.00".
std::size_t Fixed2Chars(double value, char* out);

// The Fixed2 text written at out as 8-bit text, decimalPoint being the locale's separator
// in the file's code page; out needs room for kFixed2MaxChars + decimalPoint.size() bytes.
// Returns the end of the text: the CSV export's hot path, free of allocations.
char* WriteFixed2(char* out, double value, std::string_view decimalPoint);

// The same text appended to out.
void AppendFixed2(std::string& out, double value, std::string_view decimalPoint);

}  // namespace qav1
