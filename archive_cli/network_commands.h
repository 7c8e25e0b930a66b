#pragma once

#include "archive_command_line.h"

namespace qav1 {

// qav1-archive pull: SatNOGS DB's frames of the satellite into the archive, page by page.
// The exit status: 0 when every page was pulled, 1 otherwise.
int PullFromSatnogsDb(const ArchiveCommand& command);

// qav1-archive share: this station's receptions not yet accepted, sent by the SiDS
// convention, or with --dry-run printed only. The exit status: 0 when all were accepted
// (or printed), 1 otherwise.
int ShareWithSatnogsDb(const ArchiveCommand& command);

}  // namespace qav1
