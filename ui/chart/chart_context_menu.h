#pragma once

#include "axis_samples.h"

#include <QMenu>

class QAction;

namespace qav1 {

// The chart's context menu: the choice of the horizontal axis (record numbers, the
// default, satellite time, or reception time where the capture has any), "Reset zoom",
// "Copy chart" and "Save chart as PNG…". It only offers the commands; the chart connects
// them.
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

    // Ticks the item of the given axis.
    void ShowAxis(ChartAxis axis);

    // Whether the reception time axis is among the choices (hidden while the capture has
    // no reception time).
    void OfferReceptionTimeAxis(bool offered);

signals:
    void AxisChosen(qav1::ChartAxis axis);

private:
    QAction* recordNumberAxis_;
    QAction* satelliteTimeAxis_;
    QAction* receptionTimeAxis_;
    QAction* resetZoom_;
    QAction* copyChart_;
    QAction* saveChart_;
};

}  // namespace qav1
