#pragma once

#include "record_model.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qav1 {

// Where a value stands against its entry's limits. A value equal to a limit is inside.
enum class LimitClass : std::uint8_t { Inside, RedLow, YellowLow, YellowHigh, RedHigh };

constexpr bool IsOutside(LimitClass c) { return c != LimitClass::Inside; }
constexpr bool IsRed(LimitClass c) { return c == LimitClass::RedLow || c == LimitClass::RedHigh; }
constexpr bool IsLow(LimitClass c) { return c == LimitClass::RedLow || c == LimitClass::YellowLow; }

// The four classes outside, in the order of the number line.
inline constexpr std::array<LimitClass, 4> kOutsideClasses{LimitClass::RedLow, LimitClass::YellowLow,
                                                            LimitClass::YellowHigh, LimitClass::RedHigh};

// The name of a class as the limits file's header and the JSON Lines export write it
// ("red_low"); "inside" for Inside.
std::string_view LimitClassName(LimitClass c);

// The limits of one entry; an absent side has no limit. When set, they stand in the order
// redLow <= yellowLow <= yellowHigh <= redHigh.
struct EntryLimits {
    std::optional<double> redLow;
    std::optional<double> yellowLow;
    std::optional<double> yellowHigh;
    std::optional<double> redHigh;

    bool Any() const { return redLow || yellowLow || yellowHigh || redHigh; }

    // The limit a value of class c has crossed; nothing for Inside.
    std::optional<double> LimitOf(LimitClass c) const;

    bool operator==(const EntryLimits&) const = default;
};

// The class of value against limits: below redLow is RedLow, else below yellowLow is
// YellowLow, above redHigh is RedHigh, else above yellowHigh is YellowHigh. A value that
// is no finite number (an entry without a value) is never outside.
LimitClass ClassifyValue(const EntryLimits& limits, double value);

// The limits of every entry 1..148, as a limits file sets them; an entry the file does not
// name has none.
class LimitsTable {
public:
    // Sets the limits of entry (1..148); an entry set again keeps the newer limits.
    void Set(int entry, const EntryLimits& limits);

    const EntryLimits& Of(int entry) const { return limits_[static_cast<std::size_t>(entry)]; }

    // The entries with at least one limit, ascending.
    const std::vector<int>& LimitedEntries() const { return limited_; }

    bool Empty() const { return limited_.empty(); }

    // The class of the record's value of entry (EntryValue).
    LimitClass Classify(const TelemetryRecord& record, int entry) const
    {
        return ClassifyValue(Of(entry), EntryValue(record, entry));
    }

    bool operator==(const LimitsTable&) const = default;

private:
    std::array<EntryLimits, kLastEntry + 1> limits_{};
    std::vector<int> limited_;
};

// How a whole record stands: whether any value is outside, whether any is red.
enum class RecordStanding : std::uint8_t { Inside, Yellow, Red };

RecordStanding StandingOf(const LimitsTable& table, const TelemetryRecord& record);

// Counts, record by record, how often each entry stood in each class outside its limits,
// and the number of the first record that did.
class LimitsTally {
public:
    struct Count {
        std::uint32_t records = 0;
        std::uint32_t firstRecord = 0;  // 0 while records is 0
    };

    explicit LimitsTally(const LimitsTable& table) : table_(table) {}

    // Checks record number recordNumber (1, 2, ... in the capture).
    void Check(const TelemetryRecord& record, std::uint32_t recordNumber);

    const Count& CountOf(int entry, LimitClass c) const
    {
        return counts_[static_cast<std::size_t>(entry)][static_cast<std::size_t>(c)];
    }

    // Records with a value outside (any class) and with a red value.
    std::uint32_t RecordsOutside() const { return recordsOutside_; }
    std::uint32_t RecordsRed() const { return recordsRed_; }

private:
    const LimitsTable& table_;
    std::array<std::array<Count, kOutsideClasses.size() + 1>, kLastEntry + 1> counts_{};
    std::uint32_t recordsOutside_ = 0;
    std::uint32_t recordsRed_ = 0;
};

}  // namespace qav1
