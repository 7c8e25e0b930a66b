/*
 * Turns one capture's LimitsTally into report lines: a headline with the counts of records outside
 * and red, then one line per entry and class with any record outside, in the table's entry order
 * and the order of kOutsideClasses.
 */
#include "limits_report.h"

#include "entry_keys.h"

namespace qav1 {

namespace {

std::string Records(std::uint32_t count) { return std::to_string(count) + (count == 1 ? " record" : " records"); }

}  // namespace

std::vector<std::string> LimitsReportLines(const LimitsTable& table, const LimitsTally& tally,
                                           std::uint32_t recordCount)
{
    // With no records there are no lines, so the "no value outside" line appears only for a
    // capture that had records.
    if (recordCount == 0) return {};
    if (tally.RecordsOutside() == 0) return {"  limits: no value outside in " + Records(recordCount)};
    std::vector<std::string> lines{"  limits: " + std::to_string(tally.RecordsOutside()) + " of " +
                                   Records(recordCount) + (tally.RecordsOutside() == 1 ? " has" : " have") +
                                   " a value outside, " + std::to_string(tally.RecordsRed()) + " a red value"};
    for (const int entry : table.LimitedEntries()) {
        for (const LimitClass c : kOutsideClasses) {
            const LimitsTally::Count& count = tally.CountOf(entry, c);
            // Classes that no record fell into add no line.
            if (count.records == 0) continue;
            lines.push_back("  " + EntryKeys()[static_cast<std::size_t>(entry)] + ": " +
                            std::string(LimitClassName(c)) + " in " + Records(count.records) + ", first #" +
                            std::to_string(count.firstRecord));
        }
    }
    return lines;
}

}  // namespace qav1
