#pragma once

#include "archive_summary.h"

#include <cstdint>
#include <string>

namespace qav1 {

// A span of seconds as "1:35:00", or "2 d 3:04:05" from a day on.
std::string DurationText(std::int64_t seconds);

// The text of `qav1-archive info`: a line on the whole archive, a line per source, and per
// reset count its beacons, its first and last satellite and reception times, and each gap.
std::string ArchiveInfoText(const std::string& archivePath, const ArchiveSummary& summary);

}  // namespace qav1
