#pragma once

#include "entry_limits.h"

#include <string>
#include <string_view>
#include <variant>

namespace qav1 {

// The first line of every limits file (after comments and blank lines).
inline constexpr std::string_view kLimitsHeader = "entry,red_low,yellow_low,yellow_high,red_high";

// Why a limits file was refused: where, and what is wrong there.
struct LimitsFileError {
    std::string fileName;
    int line = 0;  // 1, 2, ...; 0 when the file as a whole is at fault
    std::string problem;

    // "limits.csv:4: unknown entry "batt_voltag"", or without a line "limits.csv: ...". A
    // name with control characters is quoted (QuotedName).
    std::string Text() const;
};

// Reads the text of a limits file: CSV, one entry a line under the header kLimitsHeader.
// The entry is its JSON Lines key (EntryKeys) or its number 1..148; each limit is a number
// in C notation (a "." for the decimal point, whatever the locale) or an empty cell for no
// limit on that side. Lines whose first character (after blanks) is "#" are comments;
// blank lines are skipped; a UTF-8 byte order mark, CR LF line ends and blanks around a
// cell are allowed, and so is a cell in double quotes. Any fault refuses the whole file:
// a wrong header, a line without five cells, an unknown entry, an entry listed twice, a
// limit that is not a finite number, and limits out of the order red_low <= yellow_low <=
// yellow_high <= red_high.
std::variant<LimitsTable, LimitsFileError> ParseLimits(std::string_view text, const std::string& fileName);

// Reads and parses the limits file at path (its bytes as the system takes them). The
// error names the file by path.
std::variant<LimitsTable, LimitsFileError> ReadLimitsFile(const std::string& path);

}  // namespace qav1
