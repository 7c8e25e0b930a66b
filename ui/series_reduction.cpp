/*
 * Reduces a series to polyline pieces for a chart a given number of pixel columns wide. x is the
 * 1-based index and non-finite values split the line. A series of at most two values per column
 * keeps every finite point. A longer one gives each column its smallest and largest finite value,
 * in order, breaking at gaps.
 */
#include "series_reduction.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qav1 {

namespace {

class PieceBuilder {
public:
    explicit PieceBuilder(std::span<const double> values) : values_(values) {}

    // Points are numbered from 1, so index 0 plots at x 1.
    void Add(std::size_t index) { current_.append(QPointF(double(index + 1), values_[index])); }

    // Adds the smallest and the largest finite value of [from, to) in the order they occur.
    void AddExtremes(std::size_t from, std::size_t to)
    {
        // `to` serves as "none found": an all-gap range adds nothing.
        std::size_t lowest = to, highest = to;
        for (std::size_t i = from; i < to; ++i) {
            if (!std::isfinite(values_[i])) continue;
            if (lowest == to || values_[i] < values_[lowest]) lowest = i;
            if (highest == to || values_[i] > values_[highest]) highest = i;
        }
        if (lowest == to) return;
        // Added in index order so the line runs through them in sequence; one point when both are
        // the same.
        Add(std::min(lowest, highest));
        if (lowest != highest) Add(std::max(lowest, highest));
    }

    void Break()
    {
        // Empty pieces are never stored, so runs of gaps or back-to-back breaks leave no empty
        // lists.
        if (!current_.isEmpty()) pieces_.push_back(std::move(current_));
        current_ = {};
    }

    std::vector<QList<QPointF>> Finish()
    {
        Break();
        return std::move(pieces_);
    }

private:
    std::span<const double> values_;
    QList<QPointF> current_;
    std::vector<QList<QPointF>> pieces_;
};

}  // namespace

std::vector<QList<QPointF>> ReduceToPieces(std::span<const double> values, int pixelColumns)
{
    PieceBuilder builder(values);
    const std::size_t n = values.size();
    // A zero or negative width is treated as one column.
    const std::size_t columns = static_cast<std::size_t>(std::max(pixelColumns, 1));

    // Example: 10 values over 5 columns are all kept; over 4 columns they are reduced.
    if (n <= 2 * columns) {
        for (std::size_t i = 0; i < n; ++i) {
            if (std::isfinite(values[i]))
                builder.Add(i);
            else
                builder.Break();
        }
        return builder.Finish();
    }

    for (std::size_t column = 0; column < columns; ++column) {
        // Integer division spreads the values evenly. For 10 values over 4 columns the ranges are
        // [0,2), [2,5), [5,7) and [7,10).
        const std::size_t from = column * n / columns;
        const std::size_t to = (column + 1) * n / columns;
        const auto first = values.begin() + static_cast<std::ptrdiff_t>(from);
        const auto last = values.begin() + static_cast<std::ptrdiff_t>(to);
        const auto gap = std::find_if(first, last, [](double v) { return !std::isfinite(v); });
        if (gap == last) {
            builder.AddExtremes(from, to);
            continue;
        }
        // The line breaks at the column's first gap, and again after it when the column
        // ends in a gap.
        const std::size_t gapIndex = static_cast<std::size_t>(gap - values.begin());
        builder.AddExtremes(from, gapIndex);
        builder.Break();
        // Any later gaps in the rest of the column are skipped by AddExtremes and do not break the
        // line.
        builder.AddExtremes(gapIndex + 1, to);
        // This makes the next column start a new piece.
        if (!std::isfinite(values[to - 1])) builder.Break();
    }
    return builder.Finish();
}

}  // namespace qav1
