/*
 * Builds an ArchiveSummary inside one read transaction. ReadArchiveSummary takes the total beacon
 * and reception counts, then fills the sources, the stations and the resets, in that order, from
 * prepared queries. Sources come from two result sets joined in memory: the per-source counts are
 * gathered first, then the source rows are read, and a repeated id adds one more name to the entry
 * already made. Gaps are attached to resets by walking both result lists forward together, so both
 * queries must come back in reset-count order.
 */
#include "archive_summary.h"

#include "archive_sql.h"
#include "reception_time_text.h"

#include <algorithm>
#include <map>

namespace qav1 {

namespace {

// A negative time is clamped to 0 before the unsigned cast, so it shows as the epoch instead of
// wrapping to an enormous value.
std::string TimeText(std::int64_t ms) { return ReceptionTimeText(static_cast<std::uint64_t>(std::max<std::int64_t>(ms, 0))); }

std::optional<std::string> OptionalTimeText(const DbStatement& statement, int column)
{
    // A NULL column stays nothing instead of becoming the epoch text, as for a reset whose beacons
    // have no reception time.
    if (statement.IsNull(column)) return std::nullopt;
    return TimeText(statement.Int(column));
}

void ReadSources(DbConnection& db, ArchiveSummary& summary)
{
    // Receptions are counted in one pass over their table, not once per source.
    struct Counts {
        std::uint64_t receptions = 0;
        std::uint64_t beacons = 0;
    };
    std::map<std::int64_t, Counts> counts;
    DbStatement perSource = db.Prepare(sql::kReceptionsPerSource);
    while (perSource.Step()) {
        // Columns are source id, receptions and distinct beacons, in the order of the Counts
        // fields.
        counts[perSource.Int(0)] = {static_cast<std::uint64_t>(perSource.Int(1)),
                                    static_cast<std::uint64_t>(perSource.Int(2))};
    }
    // Maps a source id to its position in summary.sources, so that a second row for the same id
    // only adds a name.
    std::map<std::int64_t, std::size_t> index;
    DbStatement sources = db.Prepare(sql::kSourcesInOrder);
    while (sources.Step()) {
        const std::int64_t id = sources.Int(0);
        const auto known = index.find(id);
        if (known != index.end()) {
            // The first row of an id supplies the name, and each later row is appended to
            // otherNames in query order; column 3 is the name.
            summary.sources[known->second].otherNames.push_back(sources.Text(3));
            continue;
        }
        ArchiveSummary::Source source{.name = sources.Text(3), .otherNames = {}, .kind = sources.Text(1),
                                      .firstImported = TimeText(sources.Int(2))};
        // A source with no receptions has no counts row and keeps zero for both totals.
        const auto found = counts.find(id);
        if (found != counts.end()) {
            source.receptions = found->second.receptions;
            source.beacons = found->second.beacons;
        }
        // The index is taken before push_back, so size() is the position the new element will get.
        index.emplace(id, summary.sources.size());
        summary.sources.push_back(std::move(source));
    }
}

void ReadStations(DbConnection& db, ArchiveSummary& summary)
{
    DbStatement stations = db.Prepare(sql::kReceptionsPerStation);
    while (stations.Step()) {
        // A NULL station column gives the unknown station, with no name.
        summary.stations.push_back(ArchiveSummary::Station{.name = stations.OptionalText(0),
                                                           .receptions = static_cast<std::uint64_t>(stations.Int(1)),
                                                           .beacons = static_cast<std::uint64_t>(stations.Int(2))});
    }
}

void ReadResets(DbConnection& db, ArchiveSummary& summary)
{
    DbStatement resets = db.Prepare(sql::kResets);
    while (resets.Step()) {
        summary.resets.push_back(ArchiveSummary::Reset{.resetCount = resets.Int(0),
                                                       .beacons = static_cast<std::uint64_t>(resets.Int(1)),
                                                       .firstSatelliteTime = resets.Int(2),
                                                       .lastSatelliteTime = resets.Int(3),
                                                       .firstReceived = OptionalTimeText(resets, 4),
                                                       .lastReceived = OptionalTimeText(resets, 5),
                                                       .gaps = {}});
    }
    DbStatement gaps = db.Prepare(sql::kGaps);
    gaps.BindInt(1, kGapSeconds);
    // The iterator only moves forward. For resets 3 and 5 and gap rows for 3, 3 and 5, the first
    // two gaps go to reset 3, then the iterator advances to 5 for the third.
    auto reset = summary.resets.begin();
    while (gaps.Step()) {
        while (reset != summary.resets.end() && reset->resetCount != gaps.Int(0)) ++reset;
        // A gap whose reset count matches none of the remaining resets ends the loop, and it is
        // dropped together with every gap after it.
        if (reset == summary.resets.end()) break;
        reset->gaps.push_back({gaps.Int(1), gaps.Int(2)});
    }
}

}  // namespace

ArchiveSummary ReadArchiveSummary(ArchiveFile& archive)
{
    ArchiveSummary summary;
    // Held for every query below until the function returns, so all counts and lists are read
    // within one transaction.
    const ArchiveTransaction transaction(archive, ArchiveTransaction::Kind::Read);
    DbConnection& db = archive.Db();
    summary.beacons = static_cast<std::uint64_t>(db.QueryInt(sql::kCountRecords));
    summary.receptions = static_cast<std::uint64_t>(db.QueryInt(sql::kCountReceptions));
    ReadSources(db, summary);
    ReadStations(db, summary);
    ReadResets(db, summary);
    return summary;
}

}  // namespace qav1
