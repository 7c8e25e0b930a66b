#pragma once

#include "series_reduction.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace qav1 {

// What the chart's horizontal axis counts.
enum class ChartAxis {
    RecordNumber,   // the record numbers 1..n, in file order
    SatelliteTime,  // each record's fcpu RTC clock, read as UTC, in time order
    ReceptionTime,  // the time each record was heard, in time order; records without one left out
};

// Two records of a pass are seconds apart; more than this between neighbours in time is
// a silence between passes, drawn as a gap rather than a line across it.
inline constexpr double kLongestTimeStepMs = 10 * 60 * 1000.0;

// The chart's rows laid out along one horizontal axis, in drawing order.
struct AxisSamples {
    std::vector<double> xs;  // ascending: record numbers, or milliseconds since 1970-01-01 UTC
    std::vector<double> ys;  // the rows' values, as stored
    std::vector<int> rows;   // rows[k] is the record number drawn at xs[k]
    double longestStep = std::numeric_limits<double>::infinity();

    SeriesSamples Series() const { return {.xs = xs, .ys = ys, .longestStep = longestStep}; }
};

// Row r (1..n) is values[r - 1], drawn at x = r.
AxisSamples RecordNumberSamples(std::span<const double> values);

// Row r is drawn at its satellite time, satelliteSeconds[r - 1] (seconds since 1970-01-01
// 00:00:00 UTC), in milliseconds. The rows are sorted by time; rows with the same time keep
// their file order. A missing time counts as 0.
AxisSamples SatelliteTimeSamples(std::span<const double> values, std::span<const std::int32_t> satelliteSeconds);

// Row r is drawn at its reception time, receptionMs[r - 1] (milliseconds since 1970-01-01
// 00:00:00 UTC); a row without one (NaN, or no entry) is left out. The rows are sorted by
// time; rows with the same time keep their file order.
AxisSamples ReceptionTimeSamples(std::span<const double> values, std::span<const double> receptionMs);

// 1, 2 or 5 times a power of ten, at least `rough` (which is positive): a step between
// value labels.
double NiceStep(double rough);

// The same, at least 1: the step between record-number labels.
double NiceRowStep(double rough);

// The printf format that writes a multiple of `step` (a NiceStep) with the decimals it
// needs, e.g. "%.2f" for 0.05 and "%.0f" for 20.
QString StepLabelFormat(double step);

// Tick times (milliseconds since 1970 UTC) inside [fromMs, toMs]: the multiples of the
// smallest round step (1 s, 2 s, 5 s ... 1 h, 2 h ... 1 d, 2 d ...) that gives at most
// maxTicks of them. Steps of whole days fall on midnights UTC.
std::vector<double> TimeTicks(double fromMs, double toMs, int maxTicks);

}  // namespace qav1
