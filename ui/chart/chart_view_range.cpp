/*
 * Maps linearly between the view's data rectangle and the plot's pixels, and returns new views for
 * zooming, panning and wheel steps without changing the view passed in. Pixel y grows downward, so
 * the plot's bottom edge is yMin.
 */
#include "chart_view_range.h"

#include <cmath>

namespace qav1 {

namespace {

constexpr double kZoomPerNotch = 0.8;
constexpr double kAnglePerNotch = 120.0;

}  // namespace

QPointF PlotMapping::ToPixels(QPointF data) const
{
    // For example, with a view of x 0..10 and a plot from left 50 and 200 wide, x = 5 maps to
    // pixel 150.
    return {plot_.left() + (data.x() - view_.xMin) / view_.Width() * plot_.width(),
            plot_.bottom() - (data.y() - view_.yMin) / view_.Height() * plot_.height()};
}

QPointF PlotMapping::ToData(QPointF pixels) const
{
    return {view_.xMin + (pixels.x() - plot_.left()) / plot_.width() * view_.Width(),
            view_.yMin + (plot_.bottom() - pixels.y()) / plot_.height() * view_.Height()};
}

ViewRange ZoomedAround(const ViewRange& view, QPointF centre, double xFactor, double yFactor)
{
    // For example, with centre 5 and factor 0.8, xMin 0 becomes 1 and xMax 10 becomes 9.
    return {.xMin = centre.x() + (view.xMin - centre.x()) * xFactor,
            .xMax = centre.x() + (view.xMax - centre.x()) * xFactor,
            .yMin = centre.y() + (view.yMin - centre.y()) * yFactor,
            .yMax = centre.y() + (view.yMax - centre.y()) * yFactor};
}

ViewRange Panned(const ViewRange& view, double dx, double dy)
{
    return {.xMin = view.xMin + dx, .xMax = view.xMax + dx, .yMin = view.yMin + dy, .yMax = view.yMax + dy};
}

// Dividing by a double keeps partial notches: -240 gives 0.8^-2 = 1.5625, and 60 gives about
// 0.894.
double WheelZoomFactor(int angleDelta) { return std::pow(kZoomPerNotch, angleDelta / kAnglePerNotch); }

}  // namespace qav1
