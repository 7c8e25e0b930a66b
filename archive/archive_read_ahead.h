#pragma once

#include "archive_export.h"
#include "archive_file.h"
#include "frame_buffer.h"

#include <cstdint>

namespace qav1 {

// How the frames of a whole archive are read ahead of their taker.
struct ReadAheadPlan {
    // Records in a stretch of the archive order that one reader fetches at a time.
    std::uint32_t stretchRecords = 8192;
    // Readers at once, each on a connection of its own: a cold disk answers several
    // scattered reads at once nearly as fast as one.
    unsigned readers = 8;
    // Stretches read ahead of the one being taken, at most (memory: 2 MiB each).
    unsigned stretchesAhead = 8;
    // Where at least this share of the file is in the page cache, the order is walked
    // once, each frame taken as it goes (ReadArchiveFrames): readers would only contend
    // for the processors with the taker and the window.
    double mostlyCached = 0.9;
};

// Hands every record of the archive to take, in archive order, as ReadArchiveFrames does
// with the whole range, within one read transaction of the archive's; take runs on the
// caller's thread. The order's ids are read from the order's index a stretch at a time, and
// the stretches' frames are fetched by id, in increasing ids, by readers on connections of
// their own while earlier stretches are taken. keepGoing is asked on every thread. An
// archive nearly all in the page cache is walked once, as ReadArchiveFrames does.
ArchiveExportResult ReadArchiveFramesAhead(ArchiveFile& archive, FrameBuffer& buffer, const TakeStoredFrame& take,
                                           const ArchiveExportHooks& hooks = {}, const ReadAheadPlan& plan = {});

}  // namespace qav1
