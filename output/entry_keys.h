#pragma once

#include "entry_catalogue.h"

#include <array>
#include <string>
#include <string_view>

namespace qav1 {

// The key of every entry 1..148 in the JSON Lines export, made from its label: trimmed,
// lower case, each run of characters other than ASCII letters and digits as one "_", no
// "_" at either end. Labels that give the same key (such as "Mag A +X" and "Mag A -X")
// each get their entry number appended ("mag_a_x_53", "mag_a_x_57"), so every key is
// unique and none depends on the order of the others. Rows 0 and 149 have the empty key.
const std::array<std::string, kCatalogueRows>& EntryKeys();

// The key a label gives before collisions are resolved.
std::string KeyOfLabel(std::string_view label);

// The name of a display class as --list-entries shows it ("Fixed2").
std::string_view DisplayClassName(DisplayClass displayClass);

}  // namespace qav1
