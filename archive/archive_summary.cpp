#include "archive_summary.h"

#include <map>

namespace qav1 {

namespace {

void ReadSources(SqliteDb& db, ArchiveSummary& summary)
{
    // Receptions are counted in one pass over their table, not once per source.
    struct Counts {
        std::uint64_t receptions = 0;
        std::uint64_t beacons = 0;
    };
    std::map<std::string, Counts> counts;
    SqliteStatement perSource =
        db.Prepare("SELECT source, count(*), count(DISTINCT record) FROM receptions GROUP BY source");
    while (perSource.Step()) {
        counts[perSource.Text(0)] = {static_cast<std::uint64_t>(perSource.Int(1)),
                                     static_cast<std::uint64_t>(perSource.Int(2))};
    }
    SqliteStatement sources = db.Prepare("SELECT name, kind, first_imported FROM sources ORDER BY first_imported, rowid");
    while (sources.Step()) {
        ArchiveSummary::Source source{.name = sources.Text(0), .kind = sources.Text(1), .firstImported = sources.Text(2)};
        const auto found = counts.find(source.name);
        if (found != counts.end()) {
            source.receptions = found->second.receptions;
            source.beacons = found->second.beacons;
        }
        summary.sources.push_back(std::move(source));
    }
}

void ReadResets(SqliteDb& db, ArchiveSummary& summary)
{
    SqliteStatement resets = db.Prepare(
        "SELECT resetcount, count(*), min(fcpu_rtc_time), max(fcpu_rtc_time), min(first_received), "
        "max(first_received) FROM records GROUP BY resetcount ORDER BY resetcount");
    while (resets.Step()) {
        summary.resets.push_back(ArchiveSummary::Reset{.resetCount = resets.Int(0),
                                                       .beacons = static_cast<std::uint64_t>(resets.Int(1)),
                                                       .firstSatelliteTime = resets.Int(2),
                                                       .lastSatelliteTime = resets.Int(3),
                                                       .firstReceived = resets.OptionalText(4),
                                                       .lastReceived = resets.OptionalText(5),
                                                       .gaps = {}});
    }
    SqliteStatement gaps = db.Prepare(
        "SELECT resetcount, previous, fcpu_rtc_time FROM ("
        "  SELECT resetcount, fcpu_rtc_time,"
        "         lag(fcpu_rtc_time) OVER (PARTITION BY resetcount ORDER BY fcpu_rtc_time) AS previous"
        "  FROM records)"
        " WHERE fcpu_rtc_time - previous > ?1 ORDER BY resetcount, fcpu_rtc_time");
    gaps.BindInt(1, kGapSeconds);
    auto reset = summary.resets.begin();
    while (gaps.Step()) {
        while (reset != summary.resets.end() && reset->resetCount != gaps.Int(0)) ++reset;
        if (reset == summary.resets.end()) break;
        reset->gaps.push_back({gaps.Int(1), gaps.Int(2)});
    }
}

}  // namespace

ArchiveSummary ReadArchiveSummary(ArchiveFile& archive)
{
    ArchiveSummary summary;
    archive.BeginRead();
    try {
        SqliteDb& db = archive.Db();
        summary.beacons = static_cast<std::uint64_t>(db.QueryInt("SELECT count(*) FROM records"));
        summary.receptions = static_cast<std::uint64_t>(db.QueryInt("SELECT count(*) FROM receptions"));
        ReadSources(db, summary);
        ReadResets(db, summary);
    } catch (...) {
        archive.Rollback();
        throw;
    }
    archive.Rollback();
    return summary;
}

}  // namespace qav1
