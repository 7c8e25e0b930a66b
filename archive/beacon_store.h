#pragma once

#include "archive_source.h"
#include "record_model.h"
#include "sqlite_db.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qav1 {

// The 252 frame bytes of a beacon, from the type byte on: what makes a beacon itself.
inline constexpr std::size_t kBeaconFrameBytes = 252;
using BeaconFrame = std::span<const std::uint8_t, kBeaconFrameBytes>;

// What adding one heard beacon changed.
struct BeaconAdded {
    bool newRecord = false;     // the beacon was not in the archive
    bool newReception = false;  // nor was this reception of it
};

// Adds the beacons of one source to an archive, inside the write transaction of that
// source's import, through statements prepared once and reused for every beacon.
class BeaconStore {
public:
    // The source's file name, its kind and the station it names (if any), noted once.
    BeaconStore(SqliteDb& db, std::string sourceName, SourceKind kind, std::optional<std::string> station);
    // The statements hold the source's name and station where they stand.
    BeaconStore(const BeaconStore&) = delete;
    BeaconStore& operator=(const BeaconStore&) = delete;

    // The beacon heard at receivedMs (or at no known time): a record when its frame is not
    // in the archive yet, and a reception unless the same one is there. The record is the
    // frame decoded, as every reader of the archive's columns sees it.
    BeaconAdded Add(BeaconFrame frame, const TelemetryRecord& record, std::optional<std::uint64_t> receivedMs);

private:
    std::int64_t InsertRecord(BeaconFrame frame, const TelemetryRecord& record, const std::optional<std::string>& received);

    SqliteDb& db_;
    std::string sourceName_;
    std::optional<std::string> station_;
    SqliteStatement findRecord_;
    SqliteStatement insertRecord_;
    SqliteStatement insertReception_;
    SqliteStatement setFirstReceived_;
};

}  // namespace qav1
