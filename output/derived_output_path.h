#pragma once

#include <QString>

namespace qav1 {

// Names an output file after the capture: the path up to the first "." of its file name,
// followed by the extension (".csv", ".tlm"); a file name without "." gets the extension
// appended. Folder names are never cut.
QString DerivedOutputPath(const QString& capturePath, const QString& extension);

}  // namespace qav1
