#pragma once

#include "archive_file.h"
#include "archive_source.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qav1 {

// What importing one source did.
struct ImportReport {
    enum class Outcome {
        Imported,        // committed: the counts below are in the archive
        SourceNotRead,   // the source could not be read, or is no source; nothing changed
        ArchiveRefused,  // the archive is not ours; nothing changed, and no source will be
        ArchiveFailed,   // writing the archive failed (a full disk, a damaged file); rolled back
        Interrupted,     // stopped on request; rolled back
    };
    Outcome outcome = Outcome::Imported;
    std::string reason;  // why not Imported, in plain words
    SourceKind kind = SourceKind::KissCapture;
    std::uint64_t frames = 0;          // frames read: KISS frames, the export's frame lines, the data file's frame
    std::uint64_t beacons = 0;         // of them, beacon frames
    std::uint64_t newBeacons = 0;      // beacons that were not in the archive before
    std::uint64_t newReceptions = 0;
    std::uint64_t linesNotUnderstood = 0;  // lines of a frame export that are no frame line
    std::uint64_t firstLineNotUnderstood = 0;  // its line number, from 1
    bool timeFromName = true;  // a data file: false when its name gives no time
    std::uint64_t timesNotTaken = 0;  // reception times after 9999, kept as receptions without a time

    std::uint64_t AlreadyThere() const { return beacons - newBeacons; }
};

// What the caller of an import is asked while it runs.
struct ImportHooks {
    // Asked often; false abandons the import (it is rolled back).
    std::function<bool()> keepGoing;
    // How far the source has been read: done of total bytes (a frame export is read from
    // its end).
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

// Imports one source file into the archive as one transaction: every beacon it holds once,
// with a reception per (beacon, source, station, reception time), or nothing at all. A
// source is known by the SHA-256 of its bytes: the same bytes again add nothing but their
// name, other bytes under the same name are another source. The receptions are the
// station's, when one is given; else no station is known (the SatNOGS files name none).
// The source's
// kind is recognised from its content (RecogniseSource). A KISS capture is read by the same
// reader and filter as every decode; frames of the SatNOGS sources are placed in a frame
// buffer as the reader leaves a frame (type byte 00, the frame, the closing FEND) and judged
// and decoded the same way.
ImportReport ImportSource(ArchiveFile& archive, const std::string& sourcePath, const ImportHooks& hooks = {},
                          const std::optional<std::string>& station = std::nullopt);

}  // namespace qav1
