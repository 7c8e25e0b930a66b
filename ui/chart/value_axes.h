#pragma once

#include "render_locale.h"

#include <QLocale>
#include <QString>

#include <vector>

namespace qav1 {

// Which value axis each series of the chart is drawn against. Series of one unit share
// an axis; at most two axes are on view, one on each side. The others still scale their
// series, and the legend gives their range.
struct ValueAxesPlan {
    std::vector<QString> units;     // one axis per unit, in the order the series name them
    std::vector<int> unitOfSeries;  // series k is drawn against units[unitOfSeries[k]]
    int left = -1;                  // the unit on view on the left, -1 for none
    int right = -1;                 // the unit on view on the right, -1 for none
};

// The plan for series of the given units. The unit the user chose for a side keeps it
// while a series has that unit; otherwise the left side takes the first unit and the
// right side the first other one.
ValueAxesPlan PlanValueAxes(const std::vector<QString>& seriesUnits, const QString& chosenLeft = {},
                            const QString& chosenRight = {});

// The power of ten, a multiple of 3, that an axis over [low, high] writes once in its
// title instead of on every label: 0 while the largest magnitude lies in [0.001, 1e6)
// (or is 0, or not a number), else 9 for 5e9 and -6 for 2e-5.
int AxisExponent(double low, double high);

// "×10⁹": the factor an exponent stands for, in superscript digits; empty for 0.
QString ExponentText(int exponent);

// The title of a value axis: its unit after the exponent's factor, e.g. "Gauss",
// "×10⁹ dBm" or "×10⁻⁶" for a unit without name; the entries' labels when they have
// neither unit nor exponent.
QString ValueAxisTitle(const QString& unit, int exponent, const QStringList& labels);

// The locale whose numbers the chart's axes write: the window's decimal separator and no
// group separators.
QLocale AxisNumberLocale(const RenderLocale& locale);

// A value written compactly with the window's decimal separator, as the legend gives a
// range: at most four significant digits, e.g. "1,25e+09" or "-0,42".
QString CompactNumber(double value, const RenderLocale& locale);

}  // namespace qav1
