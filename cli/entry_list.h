#pragma once

#include <string>

namespace qav1 {

// The table --list-entries prints: for every entry 1..148 its number, its key in the JSON
// Lines export, its label (trailing spaces dropped), its unit ("-" when it has none) and
// its display class, in aligned columns under a heading line.
std::string EntryListText();

}  // namespace qav1
