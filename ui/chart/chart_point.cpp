/*
 * Finds the charted sample nearest the pointer and writes the text shown for a charted value.
 * NearestSample narrows the samples with two binary searches on x, then measures real pixel
 * distances through the PlotMapping. PointText renders the value, and its first overload turns
 * satellite seconds into time text before calling the second.
 */
#include "chart_point.h"

#include "record_model.h"
#include "renderings.h"

#include <algorithm>
#include <cmath>

namespace qav1 {

std::optional<std::size_t> NearestSample(const AxisSamples& samples, const PlotMapping& mapping, QPointF pos,
                                          double radius)
{
    const double left = mapping.ToData(pos - QPointF(radius, 0.0)).x();
    const double right = mapping.ToData(pos + QPointF(radius, 0.0)).x();
    // The binary searches need xs sorted ascending; min and max keep the window correct whichever
    // way the mapping runs.
    const auto first = std::lower_bound(samples.xs.begin(), samples.xs.end(), std::min(left, right));
    const auto last = std::upper_bound(first, samples.xs.end(), std::max(left, right));

    std::optional<std::size_t> nearest;
    // Starting at the radius means a sample farther away is never taken; because of "<=", the
    // later of two equally near samples wins.
    double nearestDistance = radius;
    for (auto x = first; x != last; ++x) {
        const auto k = static_cast<std::size_t>(x - samples.xs.begin());
        // Samples without a value (NaN) are never drawn, so they are never picked.
        if (!std::isfinite(samples.ys[k])) continue;
        const QPointF offset = mapping.ToPixels(QPointF(*x, samples.ys[k])) - pos;
        const double distance = std::hypot(offset.x(), offset.y());
        if (distance <= nearestDistance) {
            nearest = k;
            nearestDistance = distance;
        }
    }
    return nearest;
}

QString PointText(int row, std::int32_t satelliteSeconds, int entry, double value, const QString& unit,
                  const RenderLocale& locale)
{
    return PointText(row, SatelliteTimeText(static_cast<double>(satelliteSeconds), locale), entry, value, unit, locale);
}

QString PointText(int row, const QString& timeText, int entry, double value, const QString& unit,
                  const RenderLocale& locale)
{
    QString valueText;
    if (IsValueEntry(entry)) {
        valueText = ValueEntryText(entry, value, locale);  // as the entry's value box shows it
    } else {
        // Seventeen significant digits are enough to tell any two doubles apart.
        valueText = QString::number(value, 'g', 17);
    }
    QString text = QStringLiteral("#%1  %2  %3").arg(QString::number(row), timeText, valueText);
    if (!unit.isEmpty()) text += u' ' + unit;
    return text;
}

}  // namespace qav1
