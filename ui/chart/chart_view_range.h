#pragma once

#include <QPointF>
#include <QRectF>

namespace qav1 {

// The part of the chart's data on view: a rectangle in the units of its two axes.
struct ViewRange {
    double xMin = 0.0, xMax = 1.0;
    double yMin = 0.0, yMax = 1.0;

    double Width() const { return xMax - xMin; }
    double Height() const { return yMax - yMin; }
    bool operator==(const ViewRange&) const = default;
};

// Converts between data and the pixels of the plot area that shows the view, both ways.
class PlotMapping {
public:
    PlotMapping(const ViewRange& view, const QRectF& plotArea) : view_(view), plot_(plotArea) {}

    QPointF ToPixels(QPointF data) const;
    QPointF ToData(QPointF pixels) const;

private:
    ViewRange view_;
    QRectF plot_;
};

// The view scaled around `centre` (in data units): by xFactor along the horizontal axis and
// by yFactor along the vertical one; a factor below 1 zooms in. The point at the centre
// stays where it is.
ViewRange ZoomedAround(const ViewRange& view, QPointF centre, double xFactor, double yFactor);

// The view moved by (dx, dy) in data units.
ViewRange Panned(const ViewRange& view, double dx, double dy);

// The factor of one wheel movement of angleDelta eighths of a degree: 120 (one notch away
// from the user) zooms in by 0.8, -120 zooms out by 1 / 0.8.
double WheelZoomFactor(int angleDelta);

}  // namespace qav1
