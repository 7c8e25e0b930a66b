/*
 * Keeps one QValueAxis per charted unit and fits each axis to its series. Rebuild runs first: it
 * plans the units, hands out axes from the left and right pools, and writes each series' scale.
 * FitWhole then sets every scale's whole range, exponent and tick count. ShowView and Range use
 * those to map the view's vertical range, which is counted on the left scale, onto the other
 * scales. SetTitles labels each axis with the series it carries.
 */
#include "chart_value_scales.h"

#include "axis_samples.h"

#include <QChart>
#include <QStringList>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace qav1 {

namespace {

// Divides the zoomed height in SetTicks to get the step before rounding.
constexpr int kValueTicks = 5;  // about this many value labels up the axis when zoomed

}  // namespace

void ChartValueScales::Choose(const QString& leftUnit, const QString& rightUnit)
{
    chosenLeft_ = leftUnit;
    chosenRight_ = rightUnit;
}

const ValueAxesPlan& ChartValueScales::Rebuild(ChartModel& model)
{
    plan_ = PlanValueAxes(model.Units(), chosenLeft_, chosenRight_);
    if (plan_.units.empty()) {
        // An empty chart still has its value axis.
        plan_.units.push_back(QString());
        // The placeholder unit becomes the left scale, so FitWhole's lookup of plan_.left always
        // finds a scale.
        plan_.left = 0;
    }
    // Every axis is hidden first; axes not handed out again stay in the chart, hidden.
    for (QValueAxis* axis : leftAxes_) axis->setVisible(false);
    for (QValueAxis* axis : rightAxes_) axis->setVisible(false);
    // Hands out the side's next pooled axis, or makes a new one and adds it to the chart; `used`
    // counts the axes handed out in this rebuild. For example, if three left axes exist and two
    // units now go left, the third stays hidden.
    const auto take = [this](std::vector<QValueAxis*>& pool, std::size_t& used, Qt::Alignment side) {
        if (used == pool.size()) {
            auto* axis = new QValueAxis;
            axis->setObjectName(QStringLiteral("ValueAxis"));
            chart_.addAxis(axis, side);
            pool.push_back(axis);
        }
        return pool[used++];
    };
    std::size_t leftUsed = 0, rightUsed = 0;
    scales_.clear();
    for (int u = 0; u < static_cast<int>(plan_.units.size()); ++u) {
        Scale scale;
        scale.unit = plan_.units[static_cast<std::size_t>(u)];
        // Only the right scale takes a right axis; every other scale, including those off view,
        // takes a left one.
        scale.axis = u == plan_.right ? take(rightAxes_, rightUsed, Qt::AlignRight) : take(leftAxes_, leftUsed, Qt::AlignLeft);
        scale.axis->setVisible(OnView(u));
        // One grid: the left axis's.
        scale.axis->setGridLineVisible(u == plan_.left);
        scales_.push_back(scale);
    }
    // plan_.unitOfSeries needs one entry for every series.
    for (std::size_t k = 0; k < model.AllSeries().size(); ++k) model.Series(k).scale = plan_.unitOfSeries[k];
    return plan_;
}

std::pair<double, double> ChartValueScales::FitWhole(const ChartModel& model)
{
    for (std::size_t u = 0; u < scales_.size(); ++u) {
        Scale& scale = scales_[u];
        auto [lowest, highest] = model.ValueExtent(static_cast<int>(u)).value_or(std::pair{0.0, 1.0});
        // A flat series gets room: all 5 gives 4..6 (a margin of at least 1), and all 50 gives
        // 45..55 (a margin of 10%).
        if (lowest == highest) {
            const double margin = std::max(std::abs(lowest) * 0.1, 1.0);
            lowest -= margin;
            highest += margin;
        }
        // With exponent e the axis shows value / 10^e; fullMin and fullMax are multiplied back
        // into the values' own units.
        scale.exponent = AxisExponent(lowest, highest);
        scale.power = std::pow(10.0, scale.exponent);
        // The value axis rounds the whole view to numbers that read well, in its own units.
        QValueAxis* axis = scale.axis;
        axis->setTickType(QValueAxis::TicksFixed);
        axis->setRange(lowest / scale.power, highest / scale.power);
        // applyNiceNumbers may widen the range and change the tick count, so both are read back
        // afterwards.
        axis->applyNiceNumbers();
        scale.fullMin = axis->min() * scale.power;
        scale.fullMax = axis->max() * scale.power;
        scale.fullTicks = axis->tickCount();
    }
    // The left scale's range becomes the view's vertical range.
    const Scale& left = scales_.at(static_cast<std::size_t>(plan_.left));
    return {left.fullMin, left.fullMax};
}

std::pair<double, double> ChartValueScales::Range(int u, const ViewRange& view) const
{
    // FitWhole must have run first. For example, if the left scale's whole range is 0..10 and the
    // view shows 2..4, a scale whose whole range is 100..200 shows 120..140.
    if (u == plan_.left) return {view.yMin, view.yMax};
    const Scale& scale = scales_.at(static_cast<std::size_t>(u));
    const Scale& left = scales_.at(static_cast<std::size_t>(plan_.left));
    // The same part of the scale's whole range as the view shows of the left one's.
    const double leftHeight = left.fullMax - left.fullMin;
    const double height = scale.fullMax - scale.fullMin;
    return {scale.fullMin + (view.yMin - left.fullMin) / leftHeight * height,
            scale.fullMin + (view.yMax - left.fullMin) / leftHeight * height};
}

void ChartValueScales::ShowView(const ViewRange& view, bool whole)
{
    for (std::size_t u = 0; u < scales_.size(); ++u) {
        const auto [low, high] = Range(static_cast<int>(u), view);
        SetTicks(scales_[u], low, high, whole);
    }
}

void ChartValueScales::SetTicks(Scale& scale, double low, double high, bool whole)
{
    QValueAxis* axis = scale.axis;
    // Ticks stay fixed while the range changes; dynamic ticks come back only after their new
    // interval is set.
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setRange(low / scale.power, high / scale.power);
    if (whole) {
        // The whole view keeps the ticks the axis chose for its nice numbers.
        axis->setTickCount(scale.fullTicks);
        // The label format follows the step between fixed ticks: 0..10 with 6 ticks is a step of
        // 2. The max() keeps a count below 2 from dividing by zero.
        axis->setLabelFormat(StepLabelFormat((axis->max() - axis->min()) / std::max(scale.fullTicks - 1, 1)));
        return;
    }
    // A zoomed range is arbitrary: its labels go on round numbers instead.
    const double step = NiceStep((high - low) / scale.power / kValueTicks);
    // Anchored at zero, the ticks fall on multiples of the step.
    axis->setTickAnchor(0.0);
    axis->setTickInterval(step);
    axis->setLabelFormat(StepLabelFormat(step));
    axis->setTickType(QValueAxis::TicksDynamic);
}

void ChartValueScales::SetTitles(const ChartModel& model)
{
    for (std::size_t u = 0; u < scales_.size(); ++u) {
        QStringList labels;
        // A series belongs to the scale whose index matches its `scale`.
        for (const ChartSeriesData& series : model.AllSeries())
            if (series.scale == static_cast<int>(u)) labels << series.rows.label;
        scales_[u].axis->setTitleText(ValueAxisTitle(scales_[u].unit, scales_[u].exponent, labels));
    }
}

}  // namespace qav1
