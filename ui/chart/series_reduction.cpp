#include "series_reduction.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qav1 {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Gathers the drawn points bucket by bucket (a pixel column, or a single sample when the
// samples are drawn point by point). A bucket breaks the line at most once: at its first
// gap; whatever follows in it joins the next piece. A pixel column cannot show more than
// one gap, and so the pieces, each a series of the chart, never outnumber the columns.
class PieceBuilder {
public:
    explicit PieceBuilder(const SeriesSamples& samples) : samples_(samples) {}

    // Starts the bucket of the next samples; a new bucket flushes the old one first.
    void Enter(std::ptrdiff_t bucket)
    {
        if (bucket == bucket_) return;
        Flush();
        bucket_ = bucket;
        brokenInBucket_ = false;
    }

    // Joins sample k to the current bucket.
    void Add(std::size_t k)
    {
        const double y = samples_.ys[k];
        if (lowest_ == kNone || y < samples_.ys[lowest_]) lowest_ = k;
        if (highest_ == kNone || y > samples_.ys[highest_]) highest_ = k;
    }

    // Ends the current piece of line, unless the bucket has broken it already.
    void Break()
    {
        if (brokenInBucket_) return;
        brokenInBucket_ = true;
        EndPiece();
    }

    std::vector<QList<QPointF>> Finish()
    {
        EndPiece();
        return std::move(pieces_);
    }

private:
    void EndPiece()
    {
        Flush();
        if (!current_.isEmpty()) pieces_.push_back(std::move(current_));
        current_ = {};
    }

    // The bucket's smallest and largest value so far, in the order they occur.
    void Flush()
    {
        if (lowest_ == kNone) return;
        Append(std::min(lowest_, highest_));
        if (lowest_ != highest_) Append(std::max(lowest_, highest_));
        lowest_ = highest_ = kNone;
    }

    void Append(std::size_t k) { current_.append(QPointF(samples_.xs[k], samples_.ys[k])); }

    const SeriesSamples& samples_;
    std::ptrdiff_t bucket_ = -2;
    bool brokenInBucket_ = false;
    std::size_t lowest_ = kNone, highest_ = kNone;
    QList<QPointF> current_;
    std::vector<QList<QPointF>> pieces_;
};

}  // namespace

std::vector<QList<QPointF>> ReduceToPieces(const SeriesSamples& samples, double fromX, double toX,
                                           int pixelColumns)
{
    const std::span<const double> xs = samples.xs;
    const std::size_t n = std::min(xs.size(), samples.ys.size());
    // The visible samples and one neighbour on either side.
    std::size_t first = static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.begin() + n, fromX) - xs.begin());
    std::size_t last = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.begin() + n, toX) - xs.begin());
    if (first > 0) --first;
    if (last < n) ++last;

    const double columns = std::max(pixelColumns, 1);
    const bool pointByPoint = last - first <= 2 * static_cast<std::size_t>(columns);
    const double columnsPerX = toX > fromX ? columns / (toX - fromX) : 0.0;
    // A sample's bucket: itself when drawn point by point, else its pixel column (the
    // neighbours outside the range get columns of their own, -1 and `columns`).
    const auto bucketOf = [&](std::size_t k) -> std::ptrdiff_t {
        if (pointByPoint) return static_cast<std::ptrdiff_t>(k);
        if (xs[k] < fromX) return -1;
        if (xs[k] > toX) return static_cast<std::ptrdiff_t>(columns);
        return static_cast<std::ptrdiff_t>(std::min(std::floor((xs[k] - fromX) * columnsPerX), columns - 1.0));
    };

    PieceBuilder builder(samples);
    for (std::size_t k = first; k < last; ++k) {
        builder.Enter(bucketOf(k));
        if (k > first && xs[k] - xs[k - 1] > samples.longestStep) builder.Break();
        if (std::isfinite(samples.ys[k]))
            builder.Add(k);
        else
            builder.Break();
    }
    return builder.Finish();
}

std::vector<QList<QPointF>> ReduceToPieces(std::span<const double> values, int pixelColumns)
{
    std::vector<double> rows(values.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<double>(i + 1);
    const double lastRow = std::max(static_cast<double>(values.size()), 1.0);
    return ReduceToPieces(SeriesSamples{.xs = rows, .ys = values}, 1.0, lastRow, pixelColumns);
}

}  // namespace qav1
