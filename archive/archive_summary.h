#pragma once

#include "archive_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qav1 {

// Satellite times further apart than this within one reset count are a gap between
// passes, as the chart breaks its line there.
inline constexpr std::int64_t kGapSeconds = 600;

// What an archive holds, for `qav1-archive info` and the window.
struct ArchiveSummary {
    struct Source {
        std::string name;                     // the name it was first imported under
        std::vector<std::string> otherNames;  // names of the same bytes since, in that order
        std::string kind;
        std::string firstImported;
        std::uint64_t receptions = 0;
        std::uint64_t beacons = 0;  // distinct beacons it holds
    };
    struct Station {
        std::optional<std::string> name;  // nothing: receptions of no known station
        std::uint64_t receptions = 0;
        std::uint64_t beacons = 0;  // distinct beacons it heard
    };
    struct Gap {
        std::int64_t from = 0;  // satellite time of the beacon before the gap, in seconds
        std::int64_t to = 0;    // and of the one after it
    };
    struct Reset {
        std::int64_t resetCount = 0;
        std::uint64_t beacons = 0;
        std::int64_t firstSatelliteTime = 0;  // seconds since 1970
        std::int64_t lastSatelliteTime = 0;
        std::optional<std::string> firstReceived;  // of the beacons' earliest receptions
        std::optional<std::string> lastReceived;
        std::vector<Gap> gaps;
    };
    std::uint64_t beacons = 0;
    std::uint64_t receptions = 0;
    std::vector<Source> sources;  // in the order they were first imported
    std::vector<Station> stations;  // by name, the unknown station last
    std::vector<Reset> resets;    // by reset count
};

// Reads the summary in one read transaction; throws ArchiveRefused or DbError.
ArchiveSummary ReadArchiveSummary(ArchiveFile& archive);

}  // namespace qav1
