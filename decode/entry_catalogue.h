#pragma once

#include "record_model.h"

#include <array>
#include <string_view>

namespace qav1 {

// How the window renders an entry's value.
enum class DisplayClass { SatelliteTime, Elapsed, Count, Flag, Fixed2 };

struct CatalogueEntry {
    std::string_view label;  // caption, trailing spaces kept (part of the file formats)
    std::string_view unit;   // possibly empty
    DisplayClass displayClass;
};

// Rows 0..149: a row per entry and an empty placeholder row on either side (the window
// has controls with these indexes; the report prints row 0 blank).
inline constexpr int kFirstCatalogueRow = kFirstEntry - 1;
inline constexpr int kLastCatalogueRow = kLastEntry + 1;
inline constexpr int kCatalogueRows = kLastCatalogueRow - kFirstCatalogueRow + 1;

// The 150 rows of the catalogue, indexed by entry number.
const std::array<CatalogueEntry, kCatalogueRows>& EntryCatalogue();

}  // namespace qav1
