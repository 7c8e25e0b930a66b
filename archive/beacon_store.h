#pragma once

#include "archive_source.h"
#include "content_digest.h"
#include "frame_buffer.h"
#include "record_model.h"
#include "db_connection.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qav1 {

// The 252 frame bytes of a beacon, from the type byte on: what makes a beacon itself.
inline constexpr std::size_t kBeaconFrameBytes = kBeaconContentBytes;
using BeaconFrame = std::span<const std::uint8_t, kBeaconFrameBytes>;

// What adding one heard beacon changed.
struct BeaconAdded {
    bool newRecord = false;     // the beacon was not in the archive
    bool newReception = false;  // nor was this reception of it
    bool timeNotTaken = false;  // its time lies outside 1970..9999: received at no known time
    std::int64_t record = 0;    // the archive's id of the beacon
    std::optional<std::int64_t> reception;  // the id of the reception, when it is new
};

// A source as the archive knows it: by the SHA-256 of its bytes, with the name and path
// it was imported under as facts about it.
struct SourceIdentity {
    Sha256 sha256{};
    SourceKind kind = SourceKind::KissCapture;
    std::string name;  // the file name
    std::string path;  // the path it was read from, as bytes for the system
};

// Adds the beacons of one source to an archive, inside the write transaction of that
// source's import, through statements prepared once and reused for every beacon.
class BeaconStore {
public:
    // Notes the source (once for its content; its name and path once each) and the station
    // that heard its beacons, if known.
    BeaconStore(DbConnection& db, const SourceIdentity& source, std::optional<std::string> station);
    // The statements hold the source's id and station where they stand.
    BeaconStore(const BeaconStore&) = delete;
    BeaconStore& operator=(const BeaconStore&) = delete;

    // The beacon heard at receivedMs (or at no known time): a record when its frame is not
    // in the archive yet, and a reception unless the same one is there. The record is the
    // frame decoded, as every reader of the archive's columns sees it. A time after
    // 9999-12-31 is no reception time.
    BeaconAdded Add(BeaconFrame frame, const TelemetryRecord& record, std::optional<std::uint64_t> receivedMs);
    // The same, heard by a station of its own rather than the source's: a source of many
    // stations' frames, such as a page pulled from SatNOGS DB, names each frame's.
    BeaconAdded Add(BeaconFrame frame, const TelemetryRecord& record, std::optional<std::uint64_t> receivedMs,
                    const std::optional<std::string>& station);

    // The archive's id of the source.
    std::int64_t SourceId() const { return sourceId_; }

    // Once every beacon is added: a source new to the archive whose receptions are exactly
    // those of a source of the same name and kind imported before sources were known by
    // content is that source, which then takes this content's hash and its name and path.
    // True when it was taken for one: then none of its receptions is new.
    bool TakeForEarlierImport();

private:
    std::optional<std::int64_t> FindRecord(BeaconFrame frame, std::int64_t digest);
    std::int64_t InsertRecord(BeaconFrame frame, std::int64_t digest, const TelemetryRecord& record,
                              std::optional<std::int64_t> received);

    DbConnection& db_;
    std::optional<std::string> station_;
    std::int64_t sourceId_ = 0;
    bool newSource_ = false;
    SourceIdentity source_;
    DbStatement findFrame_;
    DbStatement insertFrame_;
    DbStatement insertRecord_;
    DbStatement insertReception_;
    DbStatement setFirstReceived_;
};

// Milliseconds since 1970 as the archive stores a reception time: nothing for a time after
// 9999-12-31T23:59:59.999Z, which no date of four digits can show.
std::optional<std::int64_t> StoredTime(std::uint64_t msSince1970);

}  // namespace qav1
