#include "chart_context_menu.h"

#include <QAction>
#include <QActionGroup>

namespace qav1 {

ChartContextMenu::ChartContextMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("ChartContextMenu"));
    auto* axes = new QActionGroup(this);
    axes->setExclusive(true);
    recordNumberAxis_ = axes->addAction(QStringLiteral("Record number axis"));
    satelliteTimeAxis_ = axes->addAction(QStringLiteral("Satellite time axis"));
    for (QAction* axis : {recordNumberAxis_, satelliteTimeAxis_}) {
        axis->setCheckable(true);
        addAction(axis);
    }
    recordNumberAxis_->setChecked(true);
    addSeparator();
    resetZoom_ = addAction(QStringLiteral("Reset zoom"));
    addSeparator();
    copyChart_ = addAction(QStringLiteral("Copy chart"));
    saveChart_ = addAction(QStringLiteral("Save chart as PNG\u2026"));

    recordNumberAxis_->setObjectName(QStringLiteral("RecordNumberAxis"));
    satelliteTimeAxis_->setObjectName(QStringLiteral("SatelliteTimeAxis"));
    resetZoom_->setObjectName(QStringLiteral("ResetZoom"));
    copyChart_->setObjectName(QStringLiteral("CopyChart"));
    saveChart_->setObjectName(QStringLiteral("SaveChart"));

    connect(recordNumberAxis_, &QAction::triggered, this, [this] { emit AxisChosen(ChartAxis::RecordNumber); });
    connect(satelliteTimeAxis_, &QAction::triggered, this, [this] { emit AxisChosen(ChartAxis::SatelliteTime); });
}

void ChartContextMenu::ShowAxis(ChartAxis axis)
{
    (axis == ChartAxis::RecordNumber ? recordNumberAxis_ : satelliteTimeAxis_)->setChecked(true);
}

}  // namespace qav1
