/*
 * Classifies telemetry values against each entry's red and yellow limits and totals the results
 * over records. ClassifyValue tests one value. LimitsTable keeps the limits per entry, plus an
 * ascending list of the entries that have any, which StandingOf and LimitsTally walk. LimitsTally
 * holds a reference to its table, so the table must outlive it, and later changes to the table
 * show in later checks.
 */
#include "entry_limits.h"

#include <algorithm>
#include <cmath>

namespace qav1 {

std::string_view LimitClassName(LimitClass c)
{
    switch (c) {
    case LimitClass::Inside: return "inside";
    case LimitClass::RedLow: return "red_low";
    case LimitClass::YellowLow: return "yellow_low";
    case LimitClass::YellowHigh: return "yellow_high";
    case LimitClass::RedHigh: return "red_high";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    return "";
}

std::optional<double> EntryLimits::LimitOf(LimitClass c) const
{
    switch (c) {
    case LimitClass::Inside: return std::nullopt;
    case LimitClass::RedLow: return redLow;
    case LimitClass::YellowLow: return yellowLow;
    case LimitClass::YellowHigh: return yellowHigh;
    case LimitClass::RedHigh: return redHigh;
    }
    return std::nullopt;
}

LimitClass ClassifyValue(const EntryLimits& limits, double value)
{
    // Both infinities and NaN count as no value here, so they stand inside whatever the limits.
    if (!std::isfinite(value)) return LimitClass::Inside;
    // Red is tested before yellow. With redLow 1 and yellowLow 3, a value of 0 is RedLow, 2 is
    // YellowLow and 3 is Inside, because the comparisons are strict.
    if (limits.redLow && value < *limits.redLow) return LimitClass::RedLow;
    if (limits.redHigh && value > *limits.redHigh) return LimitClass::RedHigh;
    if (limits.yellowLow && value < *limits.yellowLow) return LimitClass::YellowLow;
    if (limits.yellowHigh && value > *limits.yellowHigh) return LimitClass::YellowHigh;
    return LimitClass::Inside;
}

void LimitsTable::Set(int entry, const EntryLimits& limits)
{
    limits_[static_cast<std::size_t>(entry)] = limits;
    // The binary search keeps limited_ ascending and free of duplicates. Limits with no side set
    // take the entry off the list.
    const auto at = std::ranges::lower_bound(limited_, entry);
    const bool listed = at != limited_.end() && *at == entry;
    if (limits.Any() && !listed) limited_.insert(at, entry);
    if (!limits.Any() && listed) limited_.erase(at);
}

RecordStanding StandingOf(const LimitsTable& table, const TelemetryRecord& record)
{
    RecordStanding standing = RecordStanding::Inside;
    for (const int entry : table.LimitedEntries()) {
        const LimitClass c = table.Classify(record, entry);
        // The first red value decides the record, so later entries are not looked at.
        if (IsRed(c)) return RecordStanding::Red;
        if (IsOutside(c)) standing = RecordStanding::Yellow;
    }
    return standing;
}

void LimitsTally::Check(const TelemetryRecord& record, std::uint32_t recordNumber)
{
    bool outside = false;
    bool red = false;
    for (const int entry : table_.LimitedEntries()) {
        const LimitClass c = table_.Classify(record, entry);
        if (!IsOutside(c)) continue;
        outside = true;
        red = red || IsRed(c);
        // The second index is the class's enum value, 1..4. Index 0, Inside, is never counted.
        Count& count = counts_[static_cast<std::size_t>(entry)][static_cast<std::size_t>(c)];
        // The post-increment sees 0 only once per entry and class, so firstRecord keeps the first
        // outside record's number.
        if (count.records++ == 0) count.firstRecord = recordNumber;
    }
    // A record counts once, however many of its entries stand outside.
    recordsOutside_ += outside ? 1 : 0;
    recordsRed_ += red ? 1 : 0;
}

}  // namespace qav1
