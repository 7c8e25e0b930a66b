#pragma once

#include "axis_samples.h"
#include "value_axes.h"

#include <QMenu>

class QAction;

namespace qav1 {

// The chart's context menu: the choice of the horizontal axis (record numbers, the
// default, satellite time, or reception time where the capture has any), with more than
// two units the units on view on the left and on the right ("Left axis", "Right axis"),
// "Reset zoom", "Copy chart", "Save chart as PNG…" and "Export Span…". It only offers the commands: the
// chart's interaction connects the view's items, ChartPictureCommand and SpanExportCommand the others.
class ChartContextMenu : public QMenu {
    Q_OBJECT

public:
    explicit ChartContextMenu(QWidget* parent = nullptr);

    QAction* RecordNumberAxis() const { return recordNumberAxis_; }
    QAction* SatelliteTimeAxis() const { return satelliteTimeAxis_; }
    QAction* ReceptionTimeAxis() const { return receptionTimeAxis_; }
    QAction* ResetZoom() const { return resetZoom_; }
    QAction* CopyChart() const { return copyChart_; }
    QAction* SaveChart() const { return saveChart_; }
    QAction* ExportSpan() const { return exportSpan_; }

    // Ticks the item of the given axis.
    void ShowAxis(ChartAxis axis);

    // Whether the reception time axis is among the choices (hidden while the capture has
    // no reception time).
    void OfferReceptionTimeAxis(bool offered);

    // Offers every unit of the plan for either side, ticking those on view; the two menus
    // show only while the plan has more units than sides.
    void OfferValueAxes(const ValueAxesPlan& plan);
    QMenu* LeftAxisMenu() const { return leftAxisMenu_; }
    QMenu* RightAxisMenu() const { return rightAxisMenu_; }

    // The name a unit goes by in the menus: the unit, or "(no unit)".
    static QString UnitName(const QString& unit);

signals:
    void AxisChosen(qav1::ChartAxis axis);
    // The user chose the units on view on the left and on the right.
    void ValueAxesChosen(const QString& leftUnit, const QString& rightUnit);

private:
    QAction* recordNumberAxis_;
    QAction* satelliteTimeAxis_;
    QAction* receptionTimeAxis_;
    QMenu* leftAxisMenu_;
    QMenu* rightAxisMenu_;
    QAction* resetZoom_;
    QAction* copyChart_;
    QAction* saveChart_;
    QAction* exportSpan_;
};

}  // namespace qav1
