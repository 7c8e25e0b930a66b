#pragma once

#include <QPointF>
#include <QList>

#include <span>
#include <vector>

namespace qav1 {

// The drawn form of a chart's rows: pieces of line between the gaps (values that are not
// finite numbers). Row r (1..n) is values[r - 1] and is drawn at x = r.
//
// Up to twice as many rows as pixel columns are drawn point by point. Beyond that each
// column keeps only its smallest and largest value in their order, which draws the same
// picture with a bounded number of points; a gap inside a column still breaks the line.
std::vector<QList<QPointF>> ReduceToPieces(std::span<const double> values, int pixelColumns);

}  // namespace qav1
