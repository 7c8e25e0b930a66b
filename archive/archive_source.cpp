/*
 * Tells the kind of an imported file from its first bytes, and reads the text pieces of SatNOGS
 * sources. RecogniseSource tests the kinds in a fixed order: SQLite header, leading FEND, frame
 * export text (LooksLikeFrameExport, which tries ReadSatnogsLine on each line), then a short raw
 * frame starting with two AX.25 addresses. Anything left over is taken as a KISS capture.
 * DataFileTime separately reads the reception time from a data file's name.
 */
#include "archive_source.h"

#include "utc_time.h"

#include <algorithm>

namespace qav1 {

namespace {

constexpr std::uint8_t kFend = 0xC0;
// The explicit length keeps the literal's trailing zero byte as part of the header that must
// match.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
constexpr std::uint64_t kLargestRawFrame = 1024;
constexpr std::size_t kAddressFieldBytes = 7;  // six characters and the SSID byte

bool IsTextByte(std::uint8_t byte) { return (byte >= 0x20 && byte <= 0x7E) || byte == '\t' || byte == '\r' || byte == '\n'; }

// A character byte of an AX.25 address: an upper case letter, a digit or a blank, shifted
// left by one bit.
bool IsAddressCharacter(std::uint8_t byte)
{
    // Character bytes are shifted left, so their low bit is 0. Example: 'A' (0x41) is stored as
    // 0x82 and passes, while 0x83 fails.
    if ((byte & 1) != 0) return false;
    const char c = static_cast<char>(byte >> 1);
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

bool BeginsWithTwoAddresses(std::span<const std::uint8_t> bytes)
{
    // Only the six character bytes of each 7-byte field are checked. The SSID bytes at offsets 6
    // and 13 may hold anything.
    if (bytes.size() < 2 * kAddressFieldBytes) return false;
    for (std::size_t field = 0; field < 2; ++field) {
        const auto characters = bytes.subspan(field * kAddressFieldBytes, kAddressFieldBytes - 1);
        if (!std::ranges::all_of(characters, IsAddressCharacter)) return false;
    }
    return true;
}

std::optional<std::uint8_t> HexDigit(char c)
{
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Text throughout (after a UTF-8 byte order mark), or a frame line among the whole lines of
// the first bytes: a NUL byte or a damaged line does not hide the lines around it. The last
// line counts only when the file ends there.
bool LooksLikeFrameExport(std::string_view start, bool wholeFile)
{
    if (start.starts_with(kByteOrderMark)) start.remove_prefix(kByteOrderMark.size());
    // A start that is empty or holds only the byte order mark counts as text here.
    if (std::ranges::all_of(start, [](char c) { return IsTextByte(static_cast<std::uint8_t>(c)); })) return true;
    while (!start.empty()) {
        const std::size_t end = start.find('\n');
        // In a prefix cut from a longer file, the unterminated tail may be a line chopped in the
        // middle, so it is not tried.
        if (end == std::string_view::npos && !wholeFile) return false;
        std::string_view line = start.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (ReadSatnogsLine(line)) return true;
        if (end == std::string_view::npos) return false;
        start.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

SourceKind RecogniseSource(std::span<const std::uint8_t> firstBytes, std::uint64_t fileSize)
{
    const std::string_view start(reinterpret_cast<const char*>(firstBytes.data()), firstBytes.size());
    // The order matters: an SQLite file never reaches the FEND test, and a start with FEND is a
    // KISS capture before any text test runs.
    if (start.starts_with(kSqliteHeader)) return SourceKind::SqliteDatabase;
    if (firstBytes.empty() || firstBytes.front() == kFend) return SourceKind::KissCapture;
    // When the first bytes are the whole file, its last line may end without a newline and still
    // count.
    if (LooksLikeFrameExport(start, firstBytes.size() == fileSize)) return SourceKind::SatnogsExport;
    if (fileSize <= kLargestRawFrame && BeginsWithTwoAddresses(firstBytes)) return SourceKind::SatnogsDataFile;
    return SourceKind::KissCapture;
}

std::string_view SourceKindName(SourceKind kind)
{
    switch (kind) {
    // These texts are what sources.kind holds, and SQL matches 'SatNOGS DB page' literally, so
    // renaming one changes which sources those queries find.
    case SourceKind::KissCapture: return "KISS capture";
    case SourceKind::SatnogsExport: return "SatNOGS frame export";
    case SourceKind::SatnogsDataFile: return "SatNOGS data file";
    case SourceKind::SqliteDatabase: return "SQLite database";
    case SourceKind::SatnogsDbPage: return "SatNOGS DB page";
    }
    return "";
}

std::optional<SatnogsFrame> ReadSatnogsLine(std::string_view line)
{
    constexpr std::string_view kTimePattern = "YYYY-MM-DD hh:mm:ss";
    // Needs at least one character after the 19-character time, with '|' at index 19.
    if (line.size() < kTimePattern.size() + 1 || line[kTimePattern.size()] != '|') return std::nullopt;
    const auto received = ReadUtcTime(line.substr(0, kTimePattern.size()), kTimePattern);
    if (!received || *received < 0) return std::nullopt;
    const std::string_view hex = line.substr(kTimePattern.size() + 1);
    // Each byte takes two digits, so odd-length hex such as "ABC" rejects the whole line. Example:
    // "A2A6" gives bytes 0xA2, 0xA6.
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    SatnogsFrame frame{.receivedMs = static_cast<std::uint64_t>(*received), .frame = {}};
    frame.frame.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto high = HexDigit(hex[i]);
        const auto low = HexDigit(hex[i + 1]);
        if (!high || !low) return std::nullopt;
        frame.frame.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
    }
    return frame;
}

std::optional<std::uint64_t> DataFileTime(std::string_view fileName)
{
    // data_<observation>_<time>, optionally followed by _<n>.
    constexpr std::string_view kPrefix = "data_";
    constexpr std::string_view kTimePattern = "YYYY-MM-DDThh-mm-ss";
    if (!fileName.starts_with(kPrefix)) return std::nullopt;
    fileName.remove_prefix(kPrefix.size());
    const std::size_t observationEnd = fileName.find('_');
    // The observation part must be one or more digits followed by '_'.
    if (observationEnd == 0 || observationEnd == std::string_view::npos) return std::nullopt;
    if (!std::ranges::all_of(fileName.substr(0, observationEnd), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    fileName.remove_prefix(observationEnd + 1);
    if (fileName.size() < kTimePattern.size()) return std::nullopt;
    const std::string_view rest = fileName.substr(kTimePattern.size());
    if (!rest.empty()) {
        // After the time, only nothing or '_' plus digits may follow. Example:
        // data_1234_2023-05-03T07-38-56_2 passes, but a trailing ".bin" or a lone "_" fails.
        if (rest.size() < 2 || rest.front() != '_' ||
            !std::ranges::all_of(rest.substr(1), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
    }
    const auto received = ReadUtcTime(fileName.substr(0, kTimePattern.size()), kTimePattern);
    if (!received || *received < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*received);
}

}  // namespace qav1
