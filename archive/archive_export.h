#pragma once

#include "archive_file.h"
#include "archive_reader.h"
#include "record_sink.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace qav1 {

struct ArchiveExportHooks {
    // Asked often; false abandons the export, which then leaves no file behind.
    std::function<bool()> keepGoing;
    // Records written so far of the range's total.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

struct ArchiveExportResult {
    enum class Outcome {
        Written,
        NotWritten,      // the export could not be written: exported.reason says why
        ArchiveNotRead,  // not an archive of ours, damaged, or no memory for the records
        Interrupted,
    };
    Outcome outcome = Outcome::Written;
    ExportOutcome exported;      // where it went, or why not
    std::uint64_t records = 0;   // records of the range
};

// Decodes the records of the range in archive order, from their frames, into the sink (the
// command line's stream sink of a format, or the window's table) and finishes it: the
// lines are those a decode of a capture holding these frames in this order writes. Each
// frame is placed in buffer as the reader leaves a frame, so that a sink that keeps the
// frames (the window's) finds it there. Runs in one read transaction, so an import that
// lands meanwhile is not half seen.
ArchiveExportResult ExportArchive(ArchiveFile& archive, const ArchiveRange& range, RecordSink& sink,
                                  FrameBuffer& buffer, const ArchiveExportHooks& hooks = {});

// Takes the frames of the range in archive order, each placed in buffer as the reader
// leaves a frame, with its beacon's first reception, and decodes none: the window keeps
// an archive so and decodes a record when it shows it. take answers false when it has no
// room for another frame (the outcome is then ArchiveNotRead); the outcome is Written
// when every frame was taken. One read transaction, as ExportArchive.
using TakeStoredFrame = std::function<bool(const FrameBuffer& buffer, std::optional<std::uint64_t> receivedMs)>;
ArchiveExportResult ReadArchiveFrames(ArchiveFile& archive, const ArchiveRange& range, FrameBuffer& buffer,
                                      const TakeStoredFrame& take, const ArchiveExportHooks& hooks = {});

// The same with a frame buffer of its own.
ArchiveExportResult ExportArchive(ArchiveFile& archive, const ArchiveRange& range, RecordSink& sink,
                                  const ArchiveExportHooks& hooks = {});

}  // namespace qav1
