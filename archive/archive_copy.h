#pragma once

#include "archive_file.h"

#include <cstdint>
#include <string>
#include <variant>

namespace qav1 {

// What a copy wrote: the rows of every table.
struct CopiedArchive {
    std::uint64_t rows = 0;
    std::uint64_t beacons = 0;
    std::uint64_t receptions = 0;
    std::uint64_t sources = 0;
};

// Copies every row of every table of the archive from into to, with its ids, in one read
// transaction of from and one write transaction of to: records, frames, receptions,
// sources and their names, stations, pulled pages and the shares' ledger. The two may be
// of either database. to must be new or empty (a new file, an empty database, or an
// archive without a source); anything else is refused with the reason, and to is left as
// it was. An archive of an older schema is brought up to date first. Throws ArchiveRefused
// or DbError; to is then rolled back.
std::variant<CopiedArchive, std::string> CopyArchive(ArchiveFile& from, ArchiveFile& to);

}  // namespace qav1
