#pragma once

#include "chart_view_range.h"

#include <QObject>
#include <QPointF>
#include <QString>

class QContextMenuEvent;
class QHelpEvent;
class QLineEdit;
class QMouseEvent;
class QRubberBand;
class QWheelEvent;

namespace qav1 {

class EntryChart;

// What the user does to the chart with the mouse, the wheel and the keyboard: the wheel
// (alone or with Ctrl) zooms the horizontal axis around the pointer, with Ctrl and Shift
// the vertical axis only; a left drag pans, a left drag with Ctrl zooms to the rectangle
// drawn, a double click shows everything again. Inside the plot the tooltip gives the
// values at the record nearest the pointer. The range box above the plot shows the
// horizontal range on view and takes a typed one. The context menu's view items (the axes
// and "Reset zoom") act on the chart here; its other items are the commands'.
//
// The chart hands its input events to it; it changes the chart only through its view.
class ChartInteraction : public QObject {
    Q_OBJECT

public:
    explicit ChartInteraction(EntryChart& chart);

    QLineEdit* RangeBox() const { return rangeBox_; }
    // A typed range: shows it and answers true when the text names one; the box shows the
    // range on view again either way.
    bool SetRangeText(const QString& text);
    // The range on view in the box, unless the user is typing there.
    void ShowRangeText();
    // Above the plot's right end.
    void PlaceRangeBox();
    int RangeBoxHeight() const;

    // The record nearest the pointer along the horizontal axis while the pointer is over
    // the plot (or within a few pixels of it), else 0; the tooltip's text there.
    int RowAt(QPoint viewPos) const;
    QString ToolTipAt(QPoint viewPos) const;

    // The chart's input events; false where the chart's own handling is to follow.
    void Wheel(QWheelEvent& event);
    bool Press(QMouseEvent& event);
    bool Move(QMouseEvent& event);
    bool Release(QMouseEvent& event);
    bool DoubleClick(QMouseEvent& event);
    void ToolTip(QHelpEvent& event);
    void ContextMenu(QContextMenuEvent& event);

private:
    enum class Gesture { None, Pan, RubberBand };

    EntryChart& chart_;
    QLineEdit* rangeBox_;
    QRubberBand* rubberBand_;
    Gesture gesture_ = Gesture::None;
    QPointF pressPos_;
    ViewRange pressView_;
};

}  // namespace qav1
