#pragma once

#include "archive_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace qav1 {

// A frame one station of the network heard, from its first address byte on, as a page of
// SatNOGS DB gives it.
struct HeardFrame {
    std::span<const std::uint8_t> frame;
    std::uint64_t receivedMs = 0;
    std::optional<std::string> station;  // the observer, as SatNOGS names it
    std::optional<std::int64_t> stationId;
    std::optional<std::int64_t> observationId;
};

// One page of SatNOGS DB's telemetry: its address and its bytes, which make it a source of
// its own (the same bytes pulled again are the same source).
struct PulledPage {
    std::string pageUrl;
    std::span<const std::uint8_t> body;
    std::vector<HeardFrame> frames;
};

// What storing one page did.
struct PageCounts {
    std::uint64_t beacons = 0;
    std::uint64_t newBeacons = 0;
    std::uint64_t newReceptions = 0;
};

// The pages of one pull from one database for one satellite. Each page is stored as it
// comes, in a transaction of its own, so that an interrupted pull keeps its whole pages;
// the pull is noted as whole only by Finish, and only whole pulls say where the next one
// goes on: the database may list its frames newest first, so the pages of a pull that was
// cut off leave a gap before them.
class PulledPages {
public:
    PulledPages(ArchiveFile& archive, std::string dbUrl, std::int64_t noradId);
    ~PulledPages();
    PulledPages(const PulledPages&) = delete;
    PulledPages& operator=(const PulledPages&) = delete;

    // Stores the page's beacons, each with its station; the frames that are no beacon
    // frame are left out. Throws DbError or ArchiveRefused; the page is then rolled back.
    PageCounts Store(const PulledPage& page);

    // Notes every page stored as one whole pull.
    void Finish();

private:
    ArchiveFile& archive_;
    std::string dbUrl_;
    std::int64_t noradId_;
    std::vector<std::int64_t> sources_;
    std::vector<std::string> pageUrls_;
    std::set<std::int64_t> carryingPages_;  // earlier pages that carried receptions of this pull
};

// Where the next pull from the database for the satellite goes on: the latest reception
// time of the pages of whole pulls; nothing before the first whole pull.
std::optional<std::uint64_t> PullResumePoint(ArchiveFile& archive, const std::string& dbUrl, std::int64_t noradId);

// A reception of this station not yet accepted by an endpoint.
struct UnsharedReception {
    std::int64_t reception = 0;
    std::vector<std::uint8_t> frame;  // from the first address byte on
    std::uint64_t receivedMs = 0;
};

// The station's own receptions that the endpoint has not accepted, in reception order, and
// how many have no reception time (they cannot be shared). Only receptions the station
// itself made count: those of sources the user imported or recorded under the station's
// name, never pages pulled from the network. Read in a write transaction (which brings an
// older archive up to date) when the archive was opened for writing.
struct UnsharedReceptions {
    std::vector<UnsharedReception> timed;
    std::uint64_t withoutTime = 0;
};
UnsharedReceptions FindUnsharedReceptions(ArchiveFile& archive, ArchiveFile::Use use, const std::string& station,
                                          const std::string& endpoint);

// Notes in the ledger, in a transaction of its own, that the endpoint accepted the
// reception now.
void NoteShared(ArchiveFile& archive, std::int64_t reception, const std::string& endpoint);

}  // namespace qav1
