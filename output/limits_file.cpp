#include "limits_file.h"

#include "entry_keys.h"
#include "quoted_name.h"
#include "record_model.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kCells = 5;
// A limits file holds a line for each of 148 entries and some comments: a file far
// larger than this is some other file chosen by mistake.
constexpr std::size_t kMostBytes = std::size_t{1} << 20;
constexpr std::size_t kMostQuotedChars = 60;

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A cell without the blanks around it, and without the double quotes around it if it has
// them.
std::string_view CellText(std::string_view cell)
{
    cell = Trimmed(cell);
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = Trimmed(cell.substr(1, cell.size() - 2));
    return cell;
}

std::vector<std::string_view> Cells(std::string_view line)
{
    std::vector<std::string_view> cells;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        cells.push_back(CellText(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) return cells;
        start = comma + 1;
    }
}

// A text from the file, quoted for a message: at most kMostQuotedChars characters, with
// control characters shown as "?".
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text.substr(0, kMostQuotedChars)) {
        const auto byte = static_cast<unsigned char>(c);
        quoted += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    if (text.size() > kMostQuotedChars) quoted += "...";
    return quoted + '"';
}

// The shortest text that reads back as value ("3.5", "-40").
std::string NumberText(double value)
{
    std::array<char, 32> text{};
    return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr};
}

// The entry a cell names: its JSON Lines key or its number.
std::optional<int> EntryNamed(std::string_view cell)
{
    if (!cell.empty() && cell.find_first_not_of("0123456789") == std::string_view::npos) {
        int entry = 0;
        const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), entry);
        if (error == std::errc{} && end == cell.data() + cell.size() && IsEntry(entry)) return entry;
        return std::nullopt;
    }
    const auto& keys = EntryKeys();
    for (const int k : Entries()) {
        if (keys[static_cast<std::size_t>(k)] == cell) return k;
    }
    return std::nullopt;
}

// A limit cell: nothing for an empty cell, the number, or the reason it is no number.
std::variant<std::optional<double>, std::string> Limit(std::string_view name, std::string_view cell)
{
    if (cell.empty()) return std::optional<double>{};
    // C notation allows a "+" before the number; from_chars does not.
    std::string_view digits = cell;
    if (digits.front() == '+' && digits.size() > 1 && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) return std::string(name) + " " + Quoted(cell) + " is out of range";
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::string(name) + " " + Quoted(cell) + " is not a number";
    }
    if (!std::isfinite(value)) return std::string(name) + " " + Quoted(cell) + " is not a finite number";
    return std::optional<double>{value};
}

struct NamedLimit {
    std::string_view name;
    std::optional<double> EntryLimits::*side;
};

// In the file's order, which is also the order the values must keep.
constexpr std::array<NamedLimit, 4> kLimitColumns{{{"red_low", &EntryLimits::redLow},
                                                   {"yellow_low", &EntryLimits::yellowLow},
                                                   {"yellow_high", &EntryLimits::yellowHigh},
                                                   {"red_high", &EntryLimits::redHigh}}};

// Why limits are out of order, or empty when they are in order.
std::string OrderFault(const EntryLimits& limits)
{
    const NamedLimit* below = nullptr;
    for (const NamedLimit& column : kLimitColumns) {
        const std::optional<double>& value = limits.*column.side;
        if (!value) continue;
        if (below != nullptr && *(limits.*below->side) > *value) {
            return "limits out of order: " + std::string(below->name) + " " + NumberText(*(limits.*below->side)) +
                   " is above " + std::string(column.name) + " " + NumberText(*value);
        }
        below = &column;
    }
    return {};
}

std::string HeaderFault(std::string_view line)
{
    return "wrong header " + Quoted(line) + ": the first line must be " + std::string(kLimitsHeader);
}

}  // namespace

std::string LimitsFileError::Text() const
{
    return QuotedName(fileName) + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + problem;
}

std::variant<LimitsTable, LimitsFileError> ParseLimits(std::string_view text, const std::string& fileName)
{
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    LimitsTable table;
    std::map<int, int> lineOfEntry;
    bool headerSeen = false;
    int lineNumber = 0;
    const auto fault = [&](std::string problem) {
        return LimitsFileError{.fileName = fileName, .line = lineNumber, .problem = std::move(problem)};
    };
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::string_view content = Trimmed(line);
        if (content.empty() || content.front() == '#') continue;

        const std::vector<std::string_view> cells = Cells(line);
        if (!headerSeen) {
            // Blanks and quotes around the names are allowed, as around any cell.
            std::string names;
            for (std::size_t c = 0; c < cells.size(); ++c) names += (c == 0 ? "" : ",") + std::string(cells[c]);
            if (names != kLimitsHeader) return fault(HeaderFault(line));
            headerSeen = true;
            continue;
        }
        if (cells.size() != kCells) {
            return fault("expected 5 cells (" + std::string(kLimitsHeader) + "), found " + std::to_string(cells.size()));
        }
        if (std::ranges::all_of(cells, [](std::string_view cell) { return cell.empty(); })) continue;  // a spreadsheet's empty row
        if (cells[0].empty()) return fault("no entry named before the limits");
        const std::optional<int> entry = EntryNamed(cells[0]);
        if (!entry) return fault("unknown entry " + Quoted(cells[0]) + ": not a JSON Lines key nor an entry number 1..148");
        const std::string& key = EntryKeys()[static_cast<std::size_t>(*entry)];
        if (const auto earlier = lineOfEntry.find(*entry); earlier != lineOfEntry.end()) {
            return fault("entry " + key + " listed twice, first on line " + std::to_string(earlier->second));
        }
        EntryLimits limits;
        for (std::size_t c = 0; c < kLimitColumns.size(); ++c) {
            auto value = Limit(kLimitColumns[c].name, cells[c + 1]);
            if (const auto* why = std::get_if<std::string>(&value)) return fault(*why);
            limits.*kLimitColumns[c].side = std::get<std::optional<double>>(value);
        }
        if (std::string why = OrderFault(limits); !why.empty()) return fault("entry " + key + ": " + why);
        lineOfEntry[*entry] = lineNumber;
        table.Set(*entry, limits);
    }
    if (!headerSeen) {
        lineNumber = 0;
        return fault("no header: the first line must be " + std::string(kLimitsHeader));
    }
    return table;
}

std::variant<LimitsTable, LimitsFileError> ReadLimitsFile(const std::string& path)
{
    const auto refused = [&path](std::string problem) {
        return LimitsFileError{.fileName = path, .line = 0, .problem = std::move(problem)};
    };
    // The open does not wait for a writer: a named pipe that no program writes to would
    // otherwise hold the program until a signal. Reads wait as usual.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refused(std::string("cannot be read: ") + std::strerror(errno));
    struct stat opened {};
    const bool pipe = ::fstat(fd, &opened) == 0 && S_ISFIFO(opened.st_mode);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int openError = errno;
        ::close(fd);
        return refused(std::string("cannot be read: ") + std::strerror(openError));
    }
    std::string text(kMostBytes + 1, '\0');
    const std::size_t read = std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (failed) return refused(std::string("cannot be read: ") + std::strerror(readError));
    if (read == 0 && pipe) return refused("a pipe that no program writes to: not a limits file");
    if (read > kMostBytes) return refused("larger than 1 MiB: not a limits file");
    text.resize(read);
    return ParseLimits(text, path);
}

}  // namespace qav1
