/*
 * Builds the text of the info command from an ArchiveSummary: a line of archive totals, then a
 * line per source (with its other import names indented below it), per station and per reset count
 * (with its gaps indented below it), each ending in a newline. Satellite times are written as ISO
 * UTC text, gap lengths by DurationText, and every count picks its singular or plural word.
 */
#include "archive_info_text.h"

#include "json_lines.h"
#include "quoted_name.h"

#include <cstdio>

namespace qav1 {

namespace {

std::string SatelliteTime(std::int64_t seconds)
{
    // WriteIsoUtcTime returns the length it wrote, so only that many characters are copied.
    char text[kIsoTimeMaxChars];
    return std::string(text, WriteIsoUtcTime(text, seconds));
}

// Only exactly 1 takes the singular: 1 gives "1 beacon", 0 gives "0 beacons".
std::string Count(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string DurationText(std::int64_t seconds)
{
    char text[48];
    // Example: 97445 seconds is 1 day and 11045 seconds, so the text is "1 d 3:04:05"; under a
    // day, for example 5700 seconds, it is "1:35:00".
    const std::int64_t days = seconds / 86400;
    const std::int64_t inDay = seconds % 86400;
    if (days > 0) {
        std::snprintf(text, sizeof text, "%lld d %lld:%02lld:%02lld", static_cast<long long>(days),
                      static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                      static_cast<long long>(inDay % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(inDay / 3600),
                      static_cast<long long>(inDay / 60 % 60), static_cast<long long>(inDay % 60));
    }
    return text;
}

std::string ArchiveInfoText(const std::string& archivePath, const ArchiveSummary& summary)
{
    std::string text = archivePath + ": " + Count(summary.beacons, "beacon", "beacons") + ", " +
                       Count(summary.receptions, "reception", "receptions") + ", " +
                       Count(summary.sources.size(), "source", "sources") + "\n";
    for (const ArchiveSummary::Source& source : summary.sources) {
        text += "source " + QuotedName(source.name) + ": " + source.kind + ", " + Count(source.beacons, "beacon", "beacons") +
                " in " + Count(source.receptions, "reception", "receptions") + ", first imported " +
                source.firstImported + "\n";
        for (const std::string& name : source.otherNames) text += "  also imported as " + QuotedName(name) + "\n";
    }
    for (const ArchiveSummary::Station& station : summary.stations) {
        // A station with no name is counted under "no known station".
        text += (station.name ? "station " + QuotedName(*station.name) : std::string("no known station")) + ": " +
                Count(station.receptions, "reception", "receptions") + " of " +
                Count(station.beacons, "beacon", "beacons") + "\n";
    }
    for (const ArchiveSummary::Reset& reset : summary.resets) {
        text += "ResetCount " + std::to_string(reset.resetCount) + ": " + Count(reset.beacons, "beacon", "beacons") +
                ", satellite time " + SatelliteTime(reset.firstSatelliteTime) + " to " +
                SatelliteTime(reset.lastSatelliteTime) + ", ";
        // Reads lastReceived whenever firstReceived is set, so the two are taken to be set
        // together.
        if (reset.firstReceived) {
            text += "received " + *reset.firstReceived + " to " + *reset.lastReceived;
        } else {
            text += "no reception times";
        }
        text += ", " + Count(reset.gaps.size(), "gap", "gaps") + "\n";
        for (const ArchiveSummary::Gap& gap : reset.gaps) {
            // The gap's length is its end minus its start in satellite seconds.
            text += "  gap of " + DurationText(gap.to - gap.from) + " from " + SatelliteTime(gap.from) + " to " +
                    SatelliteTime(gap.to) + "\n";
        }
    }
    return text;
}

}  // namespace qav1
