#pragma once

#include "axis_samples.h"

#include <QMenu>

class QAction;

namespace qav1 {

// The chart's context menu: the choice of the horizontal axis (record numbers, the
// default, or satellite time), "Reset zoom", "Copy chart" and "Save chart as PNG…".
// It only offers the commands; the chart connects them.
class ChartContextMenu : public QMenu {
    Q_OBJECT

public:
    explicit ChartContextMenu(QWidget* parent = nullptr);

    QAction* RecordNumberAxis() const { return recordNumberAxis_; }
    QAction* SatelliteTimeAxis() const { return satelliteTimeAxis_; }
    QAction* ResetZoom() const { return resetZoom_; }
    QAction* CopyChart() const { return copyChart_; }
    QAction* SaveChart() const { return saveChart_; }

    // Ticks the item of the given axis.
    void ShowAxis(ChartAxis axis);

signals:
    void AxisChosen(qav1::ChartAxis axis);

private:
    QAction* recordNumberAxis_;
    QAction* satelliteTimeAxis_;
    QAction* resetZoom_;
    QAction* copyChart_;
    QAction* saveChart_;
};

}  // namespace qav1
