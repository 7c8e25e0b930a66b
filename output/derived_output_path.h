#pragma once

#include <QString>

#include <string>

namespace qav1 {

// Names an output file after the capture: the path up to the first "." of its file name,
// followed by the extension (".csv", ".tlm"); a file name without "." gets the extension
// appended. Folder names are never cut.
QString DerivedOutputPath(const QString& capturePath, const QString& extension);

// The same on the path's bytes, which are kept as they are whatever their encoding.
std::string DerivedOutputPath(const std::string& capturePath, const std::string& extension);

}  // namespace qav1
