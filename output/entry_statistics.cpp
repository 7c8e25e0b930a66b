#include "entry_statistics.h"

#include <cmath>

namespace qav1 {

CaptureStatistics ComputeCaptureStatistics(const RecordSource& records)
{
    std::array<double, kLastEntry + 1> sums{};
    CaptureStatistics statistics{};
    // Record by record, so that the table is read once in memory order (and a record kept
    // as its frame is decoded once).
    TelemetryRecord scratch;
    for (std::uint32_t r = 1; r <= records.Count(); ++r) {
        const TelemetryRecord& record = records.Record(r, scratch);
        for (const int k : Entries()) {
            const double value = EntryValue(record, k);
            if (std::isnan(value)) continue;
            EntryStatistics& s = statistics[static_cast<std::size_t>(k)];
            if (s.values == 0 || value < s.minimum) s.minimum = value;
            if (s.values == 0 || value > s.maximum) s.maximum = value;
            sums[static_cast<std::size_t>(k)] += value;
            ++s.values;
        }
    }
    for (const int k : Entries()) {
        EntryStatistics& s = statistics[static_cast<std::size_t>(k)];
        if (s.values > 0) s.mean = sums[static_cast<std::size_t>(k)] / static_cast<double>(s.values);
    }
    return statistics;
}

}  // namespace qav1
