/*
 * Builds the --list-entries table. Rows collects a heading and one row per entry from the
 * catalogue and the key list, and EntryListText sizes each column to its widest cell and lays the
 * rows out as text.
 */
#include "entry_list.h"

#include "entry_catalogue.h"
#include "entry_keys.h"
#include "record_model.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace qav1 {

namespace {

using Row = std::array<std::string, 5>;

std::string_view TrimmedRight(std::string_view text)
{
    // Text that is all spaces, or empty, gives an empty view.
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::vector<Row> Rows()
{
    const auto& catalogue = EntryCatalogue();
    const auto& keys = EntryKeys();
    std::vector<Row> rows{Row{"ENTRY", "KEY", "LABEL", "UNIT", "CLASS"}};
    for (const int k : Entries()) {
        // Each number from Entries() is used directly as an index into both the catalogue and the
        // key list.
        const CatalogueEntry& entry = catalogue[static_cast<std::size_t>(k)];
        rows.push_back(Row{std::to_string(k), keys[static_cast<std::size_t>(k)], std::string(TrimmedRight(entry.label)),
                           entry.unit.empty() ? std::string("-") : std::string(entry.unit),
                           std::string(DisplayClassName(entry.displayClass))});
    }
    return rows;
}

}  // namespace

std::string EntryListText()
{
    const std::vector<Row> rows = Rows();
    std::array<std::size_t, 5> widths{};
    for (const Row& row : rows) {
        // Each width ends as the longest cell in its column, heading included: "ENTRY" (5) above
        // numbers up to 148 (3) gives a width of 5.
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string text;
    for (const Row& row : rows) {
        // The entry number stands right-aligned; the other columns left-aligned, two
        // spaces apart, with no spaces after the last.
        text += std::string(widths[0] - row[0].size(), ' ') + row[0];
        for (std::size_t c = 1; c < row.size(); ++c) {
            text += "  " + row[c];
            // Padding goes only between columns, which keeps the last cell free of trailing
            // spaces.
            if (c + 1 < row.size()) text += std::string(widths[c] - row[c].size(), ' ');
        }
        text += '\n';
    }
    return text;
}

}  // namespace qav1
