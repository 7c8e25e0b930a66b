#pragma once

#include <array>
#include <string_view>

namespace qav1 {

// How the window renders an entry's value.
enum class DisplayClass { SatelliteTime, Elapsed, Count, Flag, Fixed2 };

// The group box of the main window that shows an entry, if any.
enum class WindowGroup { None, Adb, Communication, Eps, FcpuIdpuPim };

struct CatalogueEntry {
    std::string_view label;  // caption, trailing spaces kept (part of the file formats)
    std::string_view unit;   // possibly empty
    DisplayClass displayClass;
    WindowGroup group;
};

inline constexpr int kCatalogueRows = 150;  // indexes 0..149; 0 and 149 are placeholders

// The 150 rows of the catalogue, indexed by entry number.
const std::array<CatalogueEntry, kCatalogueRows>& EntryCatalogue();

}  // namespace qav1
