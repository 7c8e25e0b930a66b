#pragma once

// The kinds of file an archive imports, told apart by their content, and the pieces of
// each that are read as text: the lines of a SatNOGS frame export and the time in the name
// of a SatNOGS network data file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qav1 {

enum class SourceKind {
    KissCapture,      // KISS frames, as a TNC or a demodulator writes them
    SatnogsExport,    // SatNOGS DB frame export: lines "YYYY-MM-DD HH:MM:SS|HEX"
    SatnogsDataFile,  // SatNOGS network data file: one raw frame from its first address byte
    SqliteDatabase,   // an SQLite database, such as an archive: not a source
    SatnogsDbPage,    // a page of SatNOGS DB's telemetry list, pulled from it: never a file
};

// How many of a file's first bytes RecogniseSource looks at.
inline constexpr std::size_t kRecognitionBytes = 4096;

// The kind of a file from its first bytes (all of them for a shorter file):
// - an SQLite database begins with "SQLite format 3" and a zero byte;
// - a KISS capture begins with FEND (C0), and so does anything empty;
// - a file whose first bytes (after a UTF-8 byte order mark) are all printable ASCII, tabs
//   and line ends, or hold a whole frame line, is a SatNOGS frame export, whose lines that
//   are not frames (one with a NUL byte among them) are counted, never guessed at;
// - up to 1024 bytes that begin with two AX.25 address fields (six characters each, upper
//   case letters, digits or blanks, shifted left by one bit) are one raw frame;
// - anything else is a KISS capture with bytes before its first FEND, which the reader
//   skips as it always does.
SourceKind RecogniseSource(std::span<const std::uint8_t> firstBytes, std::uint64_t fileSize);

// "KISS capture", "SatNOGS frame export", ...
std::string_view SourceKindName(SourceKind kind);

// One line of a SatNOGS frame export, "2023-05-03 07:38:56|A2A6...", read: the reception
// time (UTC, whole seconds) and the frame from its first address byte on. Nothing for a
// line of any other form, or a time before 1970; upper and lower case hex digits are both
// read.
struct SatnogsFrame {
    std::uint64_t receivedMs = 0;
    std::vector<std::uint8_t> frame;
};
std::optional<SatnogsFrame> ReadSatnogsLine(std::string_view line);

// The reception time in the name of a SatNOGS network data file,
// "data_<observation>_<YYYY-MM-DDTHH-MM-SS>[_n]" (UTC); nothing for another name, or a
// time before 1970.
std::optional<std::uint64_t> DataFileTime(std::string_view fileName);

}  // namespace qav1
