#pragma once

#include "entry_limits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qav1 {

// The lines qav1-decode prints after a capture's summary when it checks limits: how many
// of the capture's records have a value outside and a red value, then for each entry and
// class outside, how many records and the first of them, in entry order and, within an
// entry, from red_low to red_high:
//   "  limits: 9 of 25 records have a value outside, 3 a red value"
//   "  batt_voltage: red_low in 3 records, first #12"
// or "  limits: no value outside in 25 records". No lines for a capture without records.
std::vector<std::string> LimitsReportLines(const LimitsTable& table, const LimitsTally& tally,
                                           std::uint32_t recordCount);

}  // namespace qav1
