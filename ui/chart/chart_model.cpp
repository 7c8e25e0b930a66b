/*
 * Holds the chart's data apart from its widgets: the record times shared by all series, each
 * series' values, their layout along the chosen horizontal axis, and the view range. Rows arrive
 * through SetTimes, or through ExtendSeries, which takes the first rows' times and pads every
 * series. BuildLayout then computes the xs and the row order with LayoutAlong and puts each
 * series' values in that order. RowNearest, RowsInView, ShowsLastRow and ToolTipText read layout_,
 * and SetView fits a requested view against fullView_. With one series the layout is made from
 * that series' own values; with several it is made from zeros, and each series is filled by row
 * index.
 */
#include "chart_model.h"

#include "chart_point.h"
#include "chart_series.h"
#include "reception_time_text.h"
#include "renderings.h"
#include "time_labels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qav1 {

namespace {

constexpr double kViewMargin = 0.05;  // of the whole view: how far the view may stray past the data
constexpr double kNarrowestRows = 2.0;
constexpr double kNarrowestTimeMs = 2000.0;
constexpr double kLoneTimeMarginMs = 60000.0;  // on either side of records that share one time
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool AnyReceptionTime(const std::vector<double>& receptionTimes)
{
    // A capture has reception times when any row's reception time is not NaN.
    return std::ranges::any_of(receptionTimes, [](double ms) { return !std::isnan(ms); });
}

// A span widened around its middle to at least `least` and narrowed to at most `most`.
void Fit(double& low, double& high, double least, double most)
{
    // A most below least is raised to least, so clamp gets a valid range. Example: a span of
    // 3..3.5 with least 2 becomes 2.25..4.25.
    const double width = std::clamp(high - low, least, std::max(most, least));
    const double middle = low / 2.0 + high / 2.0;
    // A span already in range, or one with a non-finite middle, is left untouched.
    if (width == high - low || !std::isfinite(middle)) return;
    low = middle - width / 2.0;
    high = middle + width / 2.0;
}

}  // namespace

AxisSamples LayoutAlong(ChartAxis axis, std::span<const double> values, std::span<const std::int32_t> satelliteTimes,
                        std::span<const double> receptionTimes)
{
    switch (axis) {
    case ChartAxis::RecordNumber: return RecordNumberSamples(values);
    case ChartAxis::SatelliteTime: return SatelliteTimeSamples(values, satelliteTimes);
    case ChartAxis::ReceptionTime: return ReceptionTimeSamples(values, receptionTimes);
    }
    // Reached only with a ChartAxis value outside the three cases: the layout is then empty.
    return {};
}

void ChartModel::SetTimes(ChartRows& rows)
{
    // The row count comes from the values, not the times; missing times count as 0.
    rowCount_ = static_cast<int>(rows.values.size());
    satelliteTimes_ = std::move(rows.satelliteTimes);
    receptionTimes_ = std::move(rows.receptionTimes);
    // A moved-from vector is valid but unspecified; clearing it leaves the rows' times empty, as
    // the header promises.
    rows.satelliteTimes.clear();
    rows.receptionTimes.clear();
    hasReceptionTimes_ = AnyReceptionTime(receptionTimes_);
}

ChartAxis ChartModel::AxisFor(const ChartRows& rows) const
{
    // Example: with the reception time axis on view, rows whose reception times are all NaN are
    // laid out by record number.
    return axis_ == ChartAxis::ReceptionTime && !AnyReceptionTime(rows.receptionTimes) ? ChartAxis::RecordNumber : axis_;
}

ChartSeriesData& ChartModel::AddSeries(ChartRows rows)
{
    ChartSeriesData series;
    // The series takes the lowest slot no other series holds; when all kMostSeries slots are
    // taken, it keeps slot 0.
    for (int slot = 0; slot < kMostSeries; ++slot) {
        if (std::ranges::none_of(series_, [slot](const auto& other) { return other.slot == slot; })) {
            series.slot = slot;
            break;
        }
    }
    // The times live in the model once, so the series' own copies are dropped.
    rows.satelliteTimes = {};
    rows.receptionTimes = {};
    series.rows = std::move(rows);
    // The returned reference points into series_, so a later add or remove may invalidate it.
    return series_.emplace_back(std::move(series));
}

void ChartModel::RemoveSeries(std::size_t k) { series_.erase(series_.begin() + static_cast<std::ptrdiff_t>(k)); }

void ChartModel::ExtendSeries(std::vector<ChartRows> rows)
{
    // rows must not be empty: front() on an empty vector is undefined behaviour.
    SetTimes(rows.front());
    for (std::size_t k = 0; k < series_.size(); ++k) {
        // Series beyond the rows that arrived keep their old values and are padded with NaN gaps
        // up to the new count.
        if (k < rows.size()) series_[k].rows.values = std::move(rows[k].values);
        // Every series has a value, or a gap, for every row.
        series_[k].rows.values.resize(static_cast<std::size_t>(rowCount_), kNaN);
    }
    BuildLayout();
}

void ChartModel::BuildLayout(std::optional<AxisSamples> madeBefore)
{
    if (series_.size() == 1) {
        // Made with the one series' values: they are its ys.
        layout_ = madeBefore ? std::move(*madeBefore)
                             : LayoutAlong(axis_, series_.front().rows.values, satelliteTimes_, receptionTimes_);
        // The ys are moved out and emptied, so layout_ then holds only xs and rows, just as it
        // does with several series.
        series_.front().ys = std::move(layout_.ys);
        layout_.ys = {};
        return;
    }
    // With several series the positions come from zeros, one per row, so they depend on the times
    // alone and not on any one series' values.
    const std::vector<double> none(static_cast<std::size_t>(rowCount_), 0.0);
    layout_ = LayoutAlong(axis_, none, satelliteTimes_, receptionTimes_);
    layout_.ys = {};
    for (ChartSeriesData& series : series_) FillSeriesValues(series);
}

void ChartModel::FillSeriesValues(ChartSeriesData& series) const
{
    const std::vector<double>& values = series.rows.values;
    series.ys.resize(layout_.rows.size());
    for (std::size_t k = 0; k < layout_.rows.size(); ++k) {
        // Layout rows are 1-based; a row past the series' values gives NaN, and row 0 wraps to a
        // huge index and gives NaN too.
        const auto index = static_cast<std::size_t>(layout_.rows[k] - 1);
        series.ys[k] = index < values.size() ? values[index] : kNaN;
    }
}

std::vector<int> ChartModel::ChartedEntries() const
{
    std::vector<int> entries;
    for (const ChartSeriesData& series : series_) entries.push_back(series.rows.entry);
    return entries;
}

std::optional<std::size_t> ChartModel::SeriesOf(int entry) const
{
    const auto found = std::ranges::find_if(series_, [entry](const auto& series) { return series.rows.entry == entry; });
    if (found == series_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - series_.begin());
}

double ChartModel::SeriesValue(int series, int row) const
{
    // at() throws for an unknown series or for a row outside 1..n.
    return series_.at(static_cast<std::size_t>(series)).rows.values.at(static_cast<std::size_t>(row - 1));
}

std::vector<QString> ChartModel::Units() const
{
    std::vector<QString> units;
    for (const ChartSeriesData& series : series_) units.push_back(series.rows.unit);
    return units;
}

std::vector<std::pair<LimitClass, double>> ChartModel::FirstLimits() const
{
    std::vector<std::pair<LimitClass, double>> limits;
    if (series_.empty()) return limits;
    // Only the first series' limits are used, for those outside classes it has.
    for (const LimitClass c : kOutsideClasses)
        if (const std::optional<double> limit = series_.front().rows.limits.LimitOf(c)) limits.emplace_back(c, *limit);
    return limits;
}

void ChartModel::SetView(const ViewRange& view)
{
    ViewRange fitted = view;
    const double narrowest = axis_ == ChartAxis::RecordNumber ? kNarrowestRows : kNarrowestTimeMs;
    // Example: on the record axis a view of 5..5.5 widens to 4.25..6.25; no view may be wider than
    // the whole view plus 5% on either side.
    Fit(fitted.xMin, fitted.xMax, narrowest, fullView_.Width() * (1.0 + 2.0 * kViewMargin));
    // The vertical floor is a billionth of the values' magnitude, so a zoom on tiny values still
    // works; 1e-300 keeps it above zero when both ends are 0.
    const double smallest = std::max(std::abs(fitted.yMin) + std::abs(fitted.yMax), 1e-300) * 1e-9;
    Fit(fitted.yMin, fitted.yMax, smallest, fullView_.Height() * (1.0 + 2.0 * kViewMargin));
    view_ = KeptNear(fitted, fullView_, kViewMargin);
}

void ChartModel::MoveView(double dx)
{
    // No fitting or keeping near the data here, unlike SetView.
    view_.xMin += dx;
    view_.xMax += dx;
}

std::pair<double, double> ChartModel::WholeXRange() const
{
    // Record numbers start at 1; the range is at least 1..2, so a single row still has a width.
    if (axis_ == ChartAxis::RecordNumber) return {1.0, static_cast<double>(std::max(RowCount(), 2))};
    // With no rows on a time axis the range is one minute wide, starting at 0.
    if (layout_.xs.empty()) return {0.0, kLoneTimeMarginMs};
    const double first = layout_.xs.front();
    const double last = layout_.xs.back();
    // When all rows share one time, a minute is added on either side.
    if (first == last) return {first - kLoneTimeMarginMs, last + kLoneTimeMarginMs};
    return {first, last};
}

std::optional<std::pair<double, double>> ChartModel::ValueExtent(int scale) const
{
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (const ChartSeriesData& series : series_) {
        if (series.scale != scale) continue;
        for (double value : series.ys) {
            if (!std::isfinite(value)) continue;
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    }
    // No finite value against this scale leaves lowest above highest.
    if (lowest > highest) return std::nullopt;
    return std::pair{lowest, highest};
}

bool ChartModel::ShowsLastRow() const
{
    const std::vector<double>& xs = layout_.xs;
    if (xs.empty()) return false;
    // The last row is on view when no other row is nearer to the view's right edge: a
    // view that ends a little before it (a zoom around the pointer) names it all the same.
    const double last = xs.back();
    const double before = xs.size() > 1 ? xs[xs.size() - 2] : last;
    // Example: if the last two xs are 10 and 20 the edge is 15, so a view ending at 16 still
    // counts.
    const double edge = before < last ? before / 2.0 + last / 2.0 : last;
    return view_.xMin <= last && view_.xMax >= edge;
}

std::vector<int> ChartModel::RowsInView() const
{
    const auto first = std::lower_bound(layout_.xs.begin(), layout_.xs.end(), view_.xMin);
    const auto last = std::upper_bound(first, layout_.xs.end(), view_.xMax);
    // xs is sorted, so the two binary searches bound the rows on view; they are then returned in
    // record order, which need not match x order.
    std::vector<int> rows(layout_.rows.begin() + (first - layout_.xs.begin()),
                          layout_.rows.begin() + (last - layout_.xs.begin()));
    std::ranges::sort(rows);
    return rows;
}

int ChartModel::RowNearest(double x) const
{
    const std::optional<std::size_t> nearest = NearestX(layout_.xs, x);
    return nearest ? layout_.rows[*nearest] : 0;
}

QString ChartModel::ToolTipText(int row, const RenderLocale& locale) const
{
    // Row 0 means no record, and so empty text.
    if (row == 0 || series_.empty()) return {};
    const auto index = static_cast<std::size_t>(row - 1);
    QString time;
    if (axis_ == ChartAxis::ReceptionTime) {
        // Only rows with a reception time are drawn on its axis.
        time = QString::fromStdString(ReceptionTimeText(static_cast<std::uint64_t>(receptionTimes_[index])));
    } else {
        // A missing satellite time counts as 0 seconds.
        const std::int32_t seconds = index < satelliteTimes_.size() ? satelliteTimes_[index] : 0;
        time = SatelliteTimeText(static_cast<double>(seconds), locale);
    }
    QString text = RecordHeading(row, time);
    // With one series its value goes on the heading's line without its label; with several, each
    // shown series gets a labelled line of its own.
    if (series_.size() == 1) {
        const ChartRows& rows = series_.front().rows;
        return text + QStringLiteral("  ") + ChartValueText(rows.entry, rows.values[index], rows.unit, locale);
    }
    for (const ChartSeriesData& series : series_) {
        if (!series.shown) continue;
        const ChartRows& rows = series.rows;
        text += u'\n' + rows.label + QStringLiteral("  ") + ChartValueText(rows.entry, rows.values[index], rows.unit, locale);
    }
    return text;
}

}  // namespace qav1
