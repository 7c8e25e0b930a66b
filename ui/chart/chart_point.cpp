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
    const auto first = std::lower_bound(samples.xs.begin(), samples.xs.end(), std::min(left, right));
    const auto last = std::upper_bound(first, samples.xs.end(), std::max(left, right));

    std::optional<std::size_t> nearest;
    double nearestDistance = radius;
    for (auto x = first; x != last; ++x) {
        const auto k = static_cast<std::size_t>(x - samples.xs.begin());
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

std::optional<std::size_t> NearestX(std::span<const double> xs, double x)
{
    if (xs.empty()) return std::nullopt;
    const auto after = std::lower_bound(xs.begin(), xs.end(), x);
    if (after == xs.begin()) return 0;
    if (after == xs.end()) return xs.size() - 1;
    const auto before = after - 1;
    const auto nearest = x - *before <= *after - x ? before : after;
    return static_cast<std::size_t>(nearest - xs.begin());
}

QString RecordHeading(int row, const QString& timeText)
{
    return QStringLiteral("#%1  %2").arg(QString::number(row), timeText);
}

QString ChartValueText(int entry, double value, const QString& unit, const RenderLocale& locale)
{
    // As the entry's value box shows it.
    QString text = IsValueEntry(entry) ? ValueEntryText(entry, value, locale) : QString::number(value, 'g', 17);
    if (!unit.isEmpty()) text += u' ' + unit;
    return text;
}

QString PointText(int row, std::int32_t satelliteSeconds, int entry, double value, const QString& unit,
                  const RenderLocale& locale)
{
    return PointText(row, SatelliteTimeText(static_cast<double>(satelliteSeconds), locale), entry, value, unit, locale);
}

QString PointText(int row, const QString& timeText, int entry, double value, const QString& unit,
                  const RenderLocale& locale)
{
    return RecordHeading(row, timeText) + QStringLiteral("  ") + ChartValueText(entry, value, unit, locale);
}

}  // namespace qav1
