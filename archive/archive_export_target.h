#pragma once

// Where an archive's export goes.

#include "export_formats.h"
#include "safe_save.h"

#include <optional>
#include <string>

namespace qav1 {

// The export of the archive at archivePath: next to it (its name up to the first "." and
// the format's extension), or at output, the name the user gave. At either name it
// replaces only an empty file or an earlier export of any format (known by its first
// line), never the archive, another archive, a capture or any other file; a link the user
// named is followed, a device or a pipe written in place.
SaveRequest ArchiveExportRequest(const std::string& archivePath, const std::optional<std::string>& output,
                                 ExportFormat format);

}  // namespace qav1
