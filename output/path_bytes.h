#pragma once

#include <QString>

#include <string>

namespace qav1 {

// The bytes of a path that the toolkit holds as text, for handing to the system. A name
// whose bytes are not valid UTF-8 reaches the window with U+FFFD in place of its odd bytes
// and does not encode back to the name on disk; each such part of the path is looked up
// in its folder among the names that read the same, and the one that does is used.
std::string LocalPathBytes(const QString& path);

}  // namespace qav1
