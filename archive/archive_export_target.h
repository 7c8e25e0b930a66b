#pragma once

// Where an archive's export goes.

#include "safe_save.h"

#include <optional>
#include <string>

namespace qav1 {

enum class ArchiveExportFormat { Csv, JsonLines };

// The export of the archive at archivePath: next to it (its name up to the first "." and
// ".csv" or ".jsonl"), or at output, the name the user gave. At either name it replaces only
// an empty file or an earlier export, CSV or JSON Lines (known by its first line), never the
// archive, another archive, a capture or any other file; a link the user named is followed,
// a device or a pipe written in place.
SaveRequest ArchiveExportRequest(const std::string& archivePath, const std::optional<std::string>& output,
                                 ArchiveExportFormat format);

}  // namespace qav1
