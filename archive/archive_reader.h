#pragma once

#include "archive_file.h"
#include "beacon_store.h"
#include "frame_buffer.h"
#include "record_model.h"
#include "db_connection.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qav1 {

// Which records of an archive to show; every part given must hold (none: all records).
struct ArchiveRange {
    // Record numbers in archive order over the whole archive, from 1, both ends included.
    std::optional<std::uint64_t> firstRecord;
    std::optional<std::uint64_t> lastRecord;
    // The earliest reception time, in milliseconds since 1970, both ends included; a record
    // without reception time is outside every such range.
    std::optional<std::int64_t> receivedFrom;
    std::optional<std::int64_t> receivedTo;
    // One reset count, and within it the satellite's time in seconds, both ends included.
    std::optional<std::int64_t> resetCount;
    std::optional<std::int64_t> satelliteFrom;
    std::optional<std::int64_t> satelliteTo;
};

// Walks the records of a range in archive order, inside the caller's read transaction.
class ArchiveReader {
public:
    ArchiveReader(DbConnection& db, const ArchiveRange& range);

    // The number of records in the range.
    std::uint64_t Count();

    // Steps to the next record: false after the last. Throws ArchiveRefused for a frame
    // that is not 252 bytes long.
    bool Next();

    // The record at hand, valid until the next step.
    std::int64_t Id() const { return records_.Int(0); }
    BeaconFrame Frame() const;
    // The beacon's first reception in milliseconds since 1970, if it has one.
    std::optional<std::uint64_t> FirstReceivedMs() const;

private:
    DbConnection& db_;
    std::string from_;   // the query's FROM and WHERE
    DbStatement records_;
    const ArchiveRange range_;
    bool started_ = false;
};

// Places a stored frame in the buffer as the reader leaves a frame: the 252 bytes in slots
// 1..252 and the closing FEND in slot 253.
void PlaceStoredFrame(BeaconFrame frame, FrameBuffer& buffer);

// Decodes a stored frame as the reader leaves it in the buffer: the 252 bytes in slots
// 1..252 and the closing FEND in slot 253. The record is received at receivedMs, the
// beacon's first reception, as a captured beacon is at its timestamp frame's time.
void DecodeStoredFrame(BeaconFrame frame, std::optional<std::uint64_t> receivedMs, FrameBuffer& buffer,
                       TelemetryRecord& record);

}  // namespace qav1
