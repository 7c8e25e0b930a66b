/*
 * Builds the JSON Lines key of each catalogue entry from its label, and names the display classes.
 * KeyOfLabel keeps ASCII letters and digits, lowercased, and joins the runs between them with
 * single underscores. MakeEntryKeys applies KeyOfLabel to every entry, then appends the entry
 * number to each key held by more than one entry. EntryKeys builds that array once, in a
 * function-local static, on its first call.
 */
#include "entry_keys.h"

#include "record_model.h"

#include <map>

namespace qav1 {

namespace {

bool IsAsciiAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::array<std::string, kCatalogueRows> MakeEntryKeys()
{
    const auto& catalogue = EntryCatalogue();
    std::array<std::string, kCatalogueRows> keys;
    std::map<std::string, int> uses;
    for (const int k : Entries()) {
        keys[static_cast<std::size_t>(k)] = KeyOfLabel(catalogue[static_cast<std::size_t>(k)].label);
        ++uses[keys[static_cast<std::size_t>(k)]];
    }
    for (const int k : Entries()) {
        std::string& key = keys[static_cast<std::size_t>(k)];
        // Uses are counted over all entries before any suffix is added, so every holder of a
        // shared key is suffixed, the first included, and no key depends on which entry came
        // first.
        if (uses[key] > 1) key += '_' + std::to_string(k);
    }
    return keys;
}

}  // namespace

std::string KeyOfLabel(std::string_view label)
{
    std::string key;
    bool gap = false;
    for (const char c : label) {
        if (!IsAsciiAlphanumeric(c)) {
            gap = true;
            continue;
        }
        // A gap before the first kept character adds nothing, and a trailing gap is never followed
        // by a character: " Mag A +X" gives "mag_a_x".
        if (gap && !key.empty()) key += '_';
        gap = false;
        key += AsciiLower(c);
    }
    return key;
}

const std::array<std::string, kCatalogueRows>& EntryKeys()
{
    static const std::array<std::string, kCatalogueRows> keys = MakeEntryKeys();
    return keys;
}

std::string_view DisplayClassName(DisplayClass displayClass)
{
    switch (displayClass) {
    case DisplayClass::SatelliteTime: return "SatelliteTime";
    case DisplayClass::Elapsed: return "Elapsed";
    case DisplayClass::Count: return "Count";
    case DisplayClass::Flag: return "Flag";
    case DisplayClass::Fixed2: return "Fixed2";
    }
    return "";
}

}  // namespace qav1
