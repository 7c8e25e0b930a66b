#pragma once

#include "axis_samples.h"
#include "chart_view_range.h"
#include "render_locale.h"

#include <QPointF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qav1 {

// The sample drawn nearest to the pixel `pos` of the plot, at most `radius` pixels away;
// samples without a value are not drawn and never found.
std::optional<std::size_t> NearestSample(const AxisSamples& samples, const PlotMapping& mapping, QPointF pos,
                                          double radius);

// The text of one charted value: the record number, its satellite time and the value in
// the entry's rendering with its unit, two blanks apart, as in
// "#12  19.12.2010 14:33:12  0.42 Gauss". Entries without a rendering (below 4) show the
// value with all its digits.
QString PointText(int row, std::int32_t satelliteSeconds, int entry, double value, const QString& unit,
                  const RenderLocale& locale);

// The same with another time's text in place of the satellite time.
QString PointText(int row, const QString& timeText, int entry, double value, const QString& unit,
                  const RenderLocale& locale);

}  // namespace qav1
