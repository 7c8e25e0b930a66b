/*
 * Decides which entries are charted and how each series slot is drawn. ToggledEntries works on a
 * copy of the list, never removes the last entry, and adds one only while fewer than kMostSeries
 * are charted. StyleOfSlot and SeriesPen look up a fixed table indexed by slot.
 */
#include "chart_series.h"

#include <algorithm>
#include <array>

namespace qav1 {

namespace {

// Row k is slot k: light colour, dark colour, dashes.
const std::array<SeriesStyle, kMostSeries> kStyles = {{
    {QColor(0, 0, 160), QColor(110, 170, 255), {}},
    {QColor(200, 60, 0), QColor(255, 140, 80), {5, 3}},
    {QColor(0, 130, 60), QColor(90, 210, 120), {1, 2}},
    {QColor(150, 0, 150), QColor(220, 130, 255), {6, 2, 1, 2}},
    {QColor(150, 100, 0), QColor(240, 200, 60), {12, 4}},
    {QColor(0, 110, 150), QColor(80, 200, 230), {6, 2, 1, 2, 1, 2}},
    {QColor(90, 90, 90), QColor(190, 190, 190), {2, 5}},
    {QColor(200, 0, 100), QColor(255, 110, 170), {12, 3, 3, 3}},
}};

}  // namespace

std::vector<int> ToggledEntries(const std::vector<int>& charted, int entry)
{
    std::vector<int> after = charted;
    const auto found = std::ranges::find(after, entry);
    if (found != after.end()) {
        // For example, toggling 3 in {3} leaves {3}: the chart keeps one entry.
        if (after.size() > 1) after.erase(found);
    } else if (static_cast<int>(after.size()) < kMostSeries) {
        after.push_back(entry);
    }
    return after;
}

// Out-of-range slots are clamped, so -1 draws as slot 0 and 9 as slot 7, and at() never throws.
const SeriesStyle& StyleOfSlot(int slot) { return kStyles.at(static_cast<std::size_t>(std::clamp(slot, 0, kMostSeries - 1))); }

QPen SeriesPen(int slot, bool dark)
{
    const SeriesStyle& style = StyleOfSlot(slot);
    // Dash lengths count in line widths, so at width 1 they are pixels.
    QPen pen(dark ? style.dark : style.light, 1);
    if (!style.dashes.isEmpty()) pen.setDashPattern(style.dashes);
    return pen;
}

}  // namespace qav1
