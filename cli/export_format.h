#pragma once

#include "command_line.h"
#include "followed_export_sink.h"
#include "safe_save.h"

#include <optional>
#include <string>

namespace qav1 {

// The followed export's format for the one chosen with --format.
FollowedExportSink::Format FollowedFormat(CommandLine::Format format);

// Where the export of capturePath goes in the chosen format (see ExportRequest).
SaveRequest ExportRequestFor(CommandLine::Format format, const std::string& capturePath,
                             const std::optional<std::string>& namedPath);

}  // namespace qav1
