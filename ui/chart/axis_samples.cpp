/*
 * Lays chart rows out along the three horizontal axes and picks round steps for labels and ticks.
 * The three Samples functions give parallel xs, ys and rows vectors in drawing order: by record
 * number, or stably sorted by satellite or reception time with x in milliseconds, and the
 * time-based ones set longestStep so long silences become gaps. NiceStep and NiceRowStep give
 * 1-2-5 steps for value and record labels, StepLabelFormat the printf decimals for such a step,
 * and TimeTicks round clock times that keep at most maxTicks ticks.
 */
#include "axis_samples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace qav1 {

namespace {

constexpr double kSecondMs = 1000.0;
constexpr double kDayMs = 86400.0 * kSecondMs;

// Round steps of a clock, in seconds, up to a day; longer steps are whole days.
constexpr std::array<double, 17> kClockSteps = {1,    2,    5,    10,    15,    30,    60,    120,  300,
                                                600,  900,  1800, 3600,  7200,  10800, 21600, 43200};

// Splits the span into maxTicks parts (at least one) and takes the first clock step that long or
// longer; e.g. a 10-minute span with 6 ticks gives a rough 100 s, hence 120 s. Past 12 hours the
// step is a NiceRowStep in days, at least one day.
double TimeStepMs(double spanMs, int maxTicks)
{
    const double rough = spanMs / std::max(maxTicks, 1);
    for (double seconds : kClockSteps)
        if (seconds * kSecondMs >= rough) return seconds * kSecondMs;
    return NiceRowStep(rough / kDayMs) * kDayMs;
}

}  // namespace

AxisSamples RecordNumberSamples(std::span<const double> values)
{
    AxisSamples samples;
    samples.ys.assign(values.begin(), values.end());
    samples.xs.resize(values.size());
    samples.rows.resize(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Rows and x both count from 1, so row k + 1 sits at x = k + 1.
        samples.rows[k] = static_cast<int>(k + 1);
        samples.xs[k] = static_cast<double>(k + 1);
    }
    return samples;
}

AxisSamples SatelliteTimeSamples(std::span<const double> values, std::span<const std::int32_t> satelliteSeconds)
{
    // Rows are 1-based; a row past the end of satelliteSeconds reads as time 0, which sorts it
    // before any positive time.
    const auto timeOf = [&](int row) {
        const auto index = static_cast<std::size_t>(row - 1);
        return index < satelliteSeconds.size() ? satelliteSeconds[index] : 0;
    };
    AxisSamples samples;
    samples.longestStep = kLongestTimeStepMs;
    samples.rows.resize(values.size());
    std::iota(samples.rows.begin(), samples.rows.end(), 1);
    // stable_sort keeps file order among equal times; e.g. rows 1..3 with times 5, 3, 5 come out
    // as 2, 1, 3.
    std::ranges::stable_sort(samples.rows, {}, timeOf);
    samples.xs.reserve(values.size());
    samples.ys.reserve(values.size());
    for (int row : samples.rows) {
        // Seconds become milliseconds, the unit ReceptionTimeSamples and TimeTicks use.
        samples.xs.push_back(static_cast<double>(timeOf(row)) * kSecondMs);
        samples.ys.push_back(values[static_cast<std::size_t>(row - 1)]);
    }
    return samples;
}

AxisSamples ReceptionTimeSamples(std::span<const double> values, std::span<const double> receptionMs)
{
    // Has no bounds check; only rows up to the smaller of the two sizes reach it.
    const auto timeOf = [&](int row) { return receptionMs[static_cast<std::size_t>(row - 1)]; };
    AxisSamples samples;
    samples.longestStep = kLongestTimeStepMs;
    const std::size_t heard = std::min(values.size(), receptionMs.size());
    for (std::size_t k = 0; k < heard; ++k)
        if (!std::isnan(receptionMs[k])) samples.rows.push_back(static_cast<int>(k + 1));
    std::ranges::stable_sort(samples.rows, {}, timeOf);
    samples.xs.reserve(samples.rows.size());
    samples.ys.reserve(samples.rows.size());
    for (int row : samples.rows) {
        samples.xs.push_back(timeOf(row));
        samples.ys.push_back(values[static_cast<std::size_t>(row - 1)]);
    }
    return samples;
}

double NiceStep(double rough)
{
    // Zero, negative, NaN and infinite inputs all give 1; the negated comparison is what catches
    // NaN.
    if (!(rough > 0.0) || !std::isfinite(rough)) return 1.0;
    // power is the largest power of ten not above rough; e.g. 0.037 gives 0.01, and the loop
    // returns 0.05.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough) return factor * power;
    // Reached when rough is above five times power; e.g. 7 gives 10.
    return 10.0 * power;
}

double NiceRowStep(double rough) { return std::max(NiceStep(rough), 1.0); }

QString StepLabelFormat(double step)
{
    // The decimals are minus the floor of log10(step), clamped to 0..15, so 0.05 gives 2; the 1e-9
    // keeps an exact power such as 0.1 from landing just below its integer log.
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 15);
    return QStringLiteral("%.%1f").arg(decimals);
}

std::vector<double> TimeTicks(double fromMs, double toMs, int maxTicks)
{
    std::vector<double> ticks;
    if (!(toMs > fromMs) || !std::isfinite(toMs - fromMs)) return ticks;
    double step = TimeStepMs(toMs - fromMs, maxTicks);
    // Rounding can leave one tick too many at the ends; the next step fits.
    while (std::floor(toMs / step) - std::ceil(fromMs / step) + 1 > std::max(maxTicks, 1))
        step = TimeStepMs(step * 1.5 * std::max(maxTicks, 1), maxTicks);
    // Starts at the first multiple of step at or after fromMs, so every tick falls on a round
    // clock time.
    for (double tick = std::ceil(fromMs / step) * step; tick <= toMs; tick += step) ticks.push_back(tick);
    return ticks;
}

}  // namespace qav1
