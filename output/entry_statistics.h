#pragma once

#include "record_model.h"
#include "record_source.h"

#include <array>
#include <cstddef>
#include <limits>

namespace qav1 {

// Minimum, maximum and mean of one entry over the records of a capture. Values that are
// no value (NaN) are left out; with none left, all three are NaN.
struct EntryStatistics {
    std::size_t values = 0;  // records that gave a value
    double minimum = std::numeric_limits<double>::quiet_NaN();
    double maximum = std::numeric_limits<double>::quiet_NaN();
    double mean = std::numeric_limits<double>::quiet_NaN();
};

// Statistics of entries 1..148 over record slots 1..count, indexed by entry number (row 0
// unused). The mean is the sum in record order divided by the number of values.
using CaptureStatistics = std::array<EntryStatistics, kLastEntry + 1>;

CaptureStatistics ComputeCaptureStatistics(const RecordSource& records);

}  // namespace qav1
