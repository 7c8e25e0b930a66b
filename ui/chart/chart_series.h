#pragma once

#include <QColor>
#include <QList>
#include <QPen>

#include <vector>

namespace qav1 {

// The chart shows at most this many entries at once.
inline constexpr int kMostSeries = 8;

// The entries charted after a Ctrl+click on `entry`: an entry not charted is added after
// the others, while fewer than kMostSeries are charted; a charted one is taken away,
// unless it is the only one. Anything else leaves the entries as they are.
std::vector<int> ToggledEntries(const std::vector<int>& charted, int entry);

// How series number `slot` (0..kMostSeries - 1) is drawn: its own colour, readable on the
// face of the light and of the dark chart, and its own dash pattern, so that the series
// are told apart without colour too. Slot 0 is the solid line the chart has always drawn.
struct SeriesStyle {
    QColor light;                  // on the light chart
    QColor dark;                   // on the dark chart
    QList<qreal> dashes;           // dash and space lengths in line widths; none: solid
};

const SeriesStyle& StyleOfSlot(int slot);

// The pen of a slot's line on a light or dark chart.
QPen SeriesPen(int slot, bool dark);

}  // namespace qav1
