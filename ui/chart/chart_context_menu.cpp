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
    receptionTimeAxis_ = axes->addAction(QStringLiteral("Reception time axis"));
    for (QAction* axis : {recordNumberAxis_, satelliteTimeAxis_, receptionTimeAxis_}) {
        axis->setCheckable(true);
        addAction(axis);
    }
    recordNumberAxis_->setChecked(true);
    receptionTimeAxis_->setVisible(false);
    addSeparator();
    resetZoom_ = addAction(QStringLiteral("Reset zoom"));
    addSeparator();
    copyChart_ = addAction(QStringLiteral("Copy chart"));
    saveChart_ = addAction(QStringLiteral("Save chart as PNG\u2026"));

    recordNumberAxis_->setObjectName(QStringLiteral("RecordNumberAxis"));
    satelliteTimeAxis_->setObjectName(QStringLiteral("SatelliteTimeAxis"));
    receptionTimeAxis_->setObjectName(QStringLiteral("ReceptionTimeAxis"));
    resetZoom_->setObjectName(QStringLiteral("ResetZoom"));
    copyChart_->setObjectName(QStringLiteral("CopyChart"));
    saveChart_->setObjectName(QStringLiteral("SaveChart"));

    connect(recordNumberAxis_, &QAction::triggered, this, [this] { emit AxisChosen(ChartAxis::RecordNumber); });
    connect(satelliteTimeAxis_, &QAction::triggered, this, [this] { emit AxisChosen(ChartAxis::SatelliteTime); });
    connect(receptionTimeAxis_, &QAction::triggered, this, [this] { emit AxisChosen(ChartAxis::ReceptionTime); });
}

void ChartContextMenu::ShowAxis(ChartAxis axis)
{
    switch (axis) {
    case ChartAxis::RecordNumber: recordNumberAxis_->setChecked(true); break;
    case ChartAxis::SatelliteTime: satelliteTimeAxis_->setChecked(true); break;
    case ChartAxis::ReceptionTime: receptionTimeAxis_->setChecked(true); break;
    }
}

void ChartContextMenu::OfferReceptionTimeAxis(bool offered) { receptionTimeAxis_->setVisible(offered); }

}  // namespace qav1
