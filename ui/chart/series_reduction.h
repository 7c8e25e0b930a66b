#pragma once

#include <QList>
#include <QPointF>

#include <limits>
#include <span>
#include <vector>

namespace qav1 {

// Samples of a chart in drawing order: xs ascending, ys[k] drawn at xs[k]. A y that is not
// a finite number is a gap; so is a step between two neighbours wider than longestStep.
struct SeriesSamples {
    std::span<const double> xs;
    std::span<const double> ys;
    double longestStep = std::numeric_limits<double>::infinity();
};

// The drawn form of the samples between fromX and toX: pieces of line between the gaps.
// The samples just outside the range on either side are kept, so that the line runs on to
// the edges of the plot.
//
// Up to twice as many samples as pixel columns are drawn point by point. Beyond that each
// pixel column keeps only its smallest and largest value in their order, which draws the
// same picture with a bounded number of points; a gap inside a column still breaks the
// line there, once: the samples after it, up to the column's end, start the next piece.
// So there are never more pieces than drawn points.
std::vector<QList<QPointF>> ReduceToPieces(const SeriesSamples& samples, double fromX, double toX,
                                           int pixelColumns);

// Rows over their record numbers: row r (1..n) is values[r - 1], drawn at x = r, over the
// whole range of rows.
std::vector<QList<QPointF>> ReduceToPieces(std::span<const double> values, int pixelColumns);

}  // namespace qav1
