#pragma once

#include "axis_samples.h"
#include "chart_view_range.h"
#include "entry_limits.h"
#include "render_locale.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qav1 {

// What the chart shows of one entry: its stored double for every record.
struct ChartRows {
    int entry = 0;                             // its display class renders the values in the tooltip
    QString label;                             // the entry's label, trimmed: names the saved picture
    QString unit;                              // the entry's unit, trimmed
    std::vector<double> values;                // row r (1..n) is values[r - 1]
    std::vector<std::int32_t> satelliteTimes;  // row r's fcpu RTC seconds; missing ones count as 0
    EntryLimits limits;                        // drawn as lines across the chart; none by default
    // Row r's reception time in milliseconds since 1970 UTC; NaN (or missing) for none.
    std::vector<double> receptionTimes;
};

// One charted entry: its rows and its values along the axis.
struct ChartSeriesData {
    ChartRows rows;          // the times live in the model, once for all series
    std::vector<double> ys;  // ys[k] is the value of the record drawn at the axis's k-th x
    int slot = 0;            // its colour and dashes (StyleOfSlot)
    int scale = 0;           // the value axis it is drawn against
    bool shown = true;       // the legend hides a series and shows it again
};

// Where rows go along an axis: their xs and their order, and the values in that order.
AxisSamples LayoutAlong(ChartAxis axis, std::span<const double> values, std::span<const std::int32_t> satelliteTimes,
                        std::span<const double> receptionTimes);

// The chart's data without its drawing: the records' times, every series' rows laid out
// along the horizontal axis, and the part of them on view. It owns no widget: the chart
// (EntryChart) draws it, and the commands read the span on view from it.
class ChartModel {
public:
    // --- rows ---------------------------------------------------------------------------
    // Takes the rows' times (leaving them empty) as the times of every series.
    void SetTimes(ChartRows& rows);
    // The axis rows go on: the one on view, or the record numbers for rows without a
    // reception time where that axis is on view.
    ChartAxis AxisFor(const ChartRows& rows) const;
    // A new series of these rows (their times dropped) in the first style slot no other
    // series has: a series keeps its colour while others come and go.
    ChartSeriesData& AddSeries(ChartRows rows);
    void RemoveSeries(std::size_t k);
    // Gives every series the values of the rows that arrived (in the order of the series),
    // each series a value or a gap for every row; takes the first rows' times.
    void ExtendSeries(std::vector<ChartRows> rows);
    // Lays the rows out along the axis, or takes the layout made beforehand from the values
    // of the one series (LayoutAlong); with one series, the layout's ys are the series'.
    void BuildLayout(std::optional<AxisSamples> madeBefore = std::nullopt);
    // The series' values in the layout's order.
    void FillSeriesValues(ChartSeriesData& series) const;
    // Counts every change of the rows: rows gathered meanwhile are stale.
    void CountRowsChange() { ++rowsChanged_; }
    std::uint64_t RowsChanged() const { return rowsChanged_; }

    int RowCount() const { return rowCount_; }
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    ChartSeriesData& Series(std::size_t k) { return series_.at(k); }
    const ChartSeriesData& Series(std::size_t k) const { return series_.at(k); }
    const std::vector<ChartSeriesData>& AllSeries() const { return series_; }
    std::vector<int> ChartedEntries() const;
    // The series of the entry, or none.
    std::optional<std::size_t> SeriesOf(int entry) const;
    double SeriesValue(int series, int row) const;
    std::vector<QString> Units() const;
    // The limits of the entry charted first, in the order of kOutsideClasses.
    std::vector<std::pair<LimitClass, double>> FirstLimits() const;

    bool HasReceptionTimes() const { return hasReceptionTimes_; }
    int RowsLeftOut() const { return RowCount() - static_cast<int>(layout_.rows.size()); }
    const AxisSamples& Samples() const { return layout_; }

    // --- axis and view ------------------------------------------------------------------
    ChartAxis Axis() const { return axis_; }
    void SetAxis(ChartAxis axis) { axis_ = axis; }
    const ViewRange& View() const { return view_; }
    const ViewRange& FullView() const { return fullView_; }
    bool ShowsEverything() const { return view_ == fullView_; }
    // The view of every row; the view itself is left as it is.
    void SetFullView(const ViewRange& whole) { fullView_ = whole; }
    // The view shows everything.
    void ShowWhole() { view_ = fullView_; }
    // The view keeps its horizontal range and takes the whole vertical one.
    void KeepHorizontalRange() { view_.yMin = fullView_.yMin, view_.yMax = fullView_.yMax; }
    // Sets the view as it is asked for, fitted: at least a little and at most a little more
    // than the whole view, and never far from the data.
    void SetView(const ViewRange& view);
    // Moves the view along by dx, as it is.
    void MoveView(double dx);
    // The horizontal range of every row along the axis.
    std::pair<double, double> WholeXRange() const;
    // The lowest and highest finite value drawn against scale u; none when there is none.
    std::optional<std::pair<double, double>> ValueExtent(int scale) const;

    bool ShowsLastRow() const;
    std::vector<int> RowsInView() const;
    // The record drawn nearest to x along the axis; 0 for none.
    int RowNearest(double x) const;
    // The tooltip's text for the row: its record, time and the value of every shown series.
    QString ToolTipText(int row, const RenderLocale& locale) const;

private:
    ChartAxis axis_ = ChartAxis::RecordNumber;
    int rowCount_ = 0;
    std::vector<std::int32_t> satelliteTimes_;
    std::vector<double> receptionTimes_;
    bool hasReceptionTimes_ = false;
    AxisSamples layout_;  // xs and rows along the axis; the series hold their ys
    std::uint64_t rowsChanged_ = 0;
    std::vector<ChartSeriesData> series_;
    ViewRange fullView_;
    ViewRange view_;
};

}  // namespace qav1
