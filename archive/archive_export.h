#pragma once

#include "archive_file.h"
#include "archive_reader.h"
#include "record_sink.h"

#include <cstdint>
#include <functional>

namespace qav1 {

struct ArchiveExportHooks {
    // Asked often; false abandons the export, which then leaves no file behind.
    std::function<bool()> keepGoing;
    // Records written so far of the range's total.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

struct ArchiveExportResult {
    enum class Outcome { Written, NotWritten, ArchiveRefused, Interrupted };
    Outcome outcome = Outcome::Written;
    ExportOutcome exported;      // where it went, or why not
    std::uint64_t records = 0;   // records of the range
};

// Decodes the records of the range in archive order, from their frames, into the sink (the
// command line's stream sink of a format) and finishes it: the lines are those a decode of
// a capture holding these frames in this order writes. Runs in one read transaction, so an
// import that lands meanwhile is not half seen.
ArchiveExportResult ExportArchive(ArchiveFile& archive, const ArchiveRange& range, RecordSink& sink,
                                  const ArchiveExportHooks& hooks = {});

}  // namespace qav1
