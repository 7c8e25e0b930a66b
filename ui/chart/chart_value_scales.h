#pragma once

#include "chart_model.h"
#include "value_axes.h"

#include <QString>

#include <utility>
#include <vector>

class QChart;
class QValueAxis;

namespace qav1 {

// The chart's value axes: one scale a unit, two of them on view (PlanValueAxes), each
// rounded to numbers that read well and counting in a power of ten where its values are
// huge or tiny. Axes are made as they are needed and used again, never taken out of the
// chart: a removed axis would leave its labels behind on the chart's face.
class ChartValueScales {
public:
    explicit ChartValueScales(QChart& chart) : chart_(chart) {}

    // Plans the scales of the series' units, keeping the units the user put on view while
    // they are charted; an empty chart still has one scale. Gives every series its scale.
    const ValueAxesPlan& Rebuild(ChartModel& model);
    // The units the user put on view, or none.
    void Choose(const QString& leftUnit, const QString& rightUnit);
    const ValueAxesPlan& Plan() const { return plan_; }

    QValueAxis* Axis(int scale) const { return scales_.at(static_cast<std::size_t>(scale)).axis; }
    // What the scale's axis counts in: 10^exponent.
    double Power(int scale) const { return scales_.at(static_cast<std::size_t>(scale)).power; }
    bool OnView(int scale) const { return scale == plan_.left || scale == plan_.right; }

    // Rounds every scale's whole range around its series' values; the left one's, which the
    // view's vertical range counts in.
    std::pair<double, double> FitWhole(const ChartModel& model);
    // Every axis's range for the view: the left one's is the view's vertical range, the
    // others show the same part of their own whole range.
    void ShowView(const ViewRange& view, bool whole);
    std::pair<double, double> Range(int scale, const ViewRange& view) const;
    // Each axis titled with its unit, its power of ten and its series' labels.
    void SetTitles(const ChartModel& model);

private:
    struct Scale {
        QString unit;
        QValueAxis* axis = nullptr;
        double fullMin = 0.0, fullMax = 1.0;  // in the values' own units
        int fullTicks = 5;
        int exponent = 0;    // the axis counts in 10^exponent
        double power = 1.0;  // 10^exponent
    };

    void SetTicks(Scale& scale, double low, double high, bool whole);

    QChart& chart_;
    std::vector<Scale> scales_;
    ValueAxesPlan plan_;
    QString chosenLeft_, chosenRight_;
    std::vector<QValueAxis*> leftAxes_;   // every value axis made for the left side
    std::vector<QValueAxis*> rightAxes_;  // and for the right
};

}  // namespace qav1
