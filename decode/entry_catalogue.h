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

// Rows 0..148, indexed by entry number: a row per entry, and row 0, which belongs to no
// entry and is empty.
inline constexpr int kCatalogueRows = kLastEntry + 1;

// The rows of the catalogue, indexed by entry number.
const std::array<CatalogueEntry, kCatalogueRows>& EntryCatalogue();

}  // namespace qav1
