/*
 * Builds the chart's right-click menu: three exclusive axis choices, left and right value-axis
 * submenus, and zoom, copy, save and export items. Choosing an axis emits AxisChosen, while
 * ShowAxis only moves the check mark, for an axis changed elsewhere. OfferValueAxes rebuilds both
 * submenus from a plan of units at each call, and their choices emit ValueAxesChosen with the new
 * left and right units. The reception-time item and both submenus start hidden, until
 * OfferReceptionTimeAxis or a plan with more than two units shows them.
 */
#include "chart_context_menu.h"

#include <QAction>
#include <QActionGroup>

namespace qav1 {

ChartContextMenu::ChartContextMenu(QWidget* parent) : QMenu(parent)
{
    // Every item has a letter of its own, to reach it from the keyboard (the menu key or
    // Shift+F10 opens the menu).
    setObjectName(QStringLiteral("ChartContextMenu"));
    auto* axes = new QActionGroup(this);
    // Exclusive, so checking one axis unchecks the other two.
    axes->setExclusive(true);
    recordNumberAxis_ = axes->addAction(QStringLiteral("&Record number axis"));
    satelliteTimeAxis_ = axes->addAction(QStringLiteral("&Satellite time axis"));
    receptionTimeAxis_ = axes->addAction(QStringLiteral("Rec&eption time axis"));
    for (QAction* axis : {recordNumberAxis_, satelliteTimeAxis_, receptionTimeAxis_}) {
        axis->setCheckable(true);
        addAction(axis);
    }
    // Record number is the starting axis.
    recordNumberAxis_->setChecked(true);
    // Hidden until OfferReceptionTimeAxis(true).
    receptionTimeAxis_->setVisible(false);
    leftAxisMenu_ = new QMenu(QStringLiteral("&Left axis"), this);
    rightAxisMenu_ = new QMenu(QStringLiteral("Ri&ght axis"), this);
    leftAxisMenu_->setObjectName(QStringLiteral("LeftAxisMenu"));
    rightAxisMenu_->setObjectName(QStringLiteral("RightAxisMenu"));
    // addMenu returns the submenu's own action; hiding it hides the entry while the submenu stays
    // for OfferValueAxes to fill.
    addMenu(leftAxisMenu_)->setVisible(false);
    addMenu(rightAxisMenu_)->setVisible(false);
    addSeparator();
    resetZoom_ = addAction(QStringLiteral("Reset &zoom"));
    addSeparator();
    copyChart_ = addAction(QStringLiteral("&Copy chart"));
    saveChart_ = addAction(QStringLiteral("Sa&ve chart as PNG\u2026"));
    addSeparator();
    exportSpan_ = addAction(QStringLiteral("E&xport Span\u2026"));
    exportSpan_->setObjectName(QStringLiteral("ExportSpan"));

    // Object names let the items be found with findChild.
    recordNumberAxis_->setObjectName(QStringLiteral("RecordNumberAxis"));
    satelliteTimeAxis_->setObjectName(QStringLiteral("SatelliteTimeAxis"));
    receptionTimeAxis_->setObjectName(QStringLiteral("ReceptionTimeAxis"));
    resetZoom_->setObjectName(QStringLiteral("ResetZoom"));
    copyChart_->setObjectName(QStringLiteral("CopyChart"));
    saveChart_->setObjectName(QStringLiteral("SaveChart"));

    // Connected to triggered, which setChecked does not fire, so ShowAxis moves the check without
    // emitting AxisChosen.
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

QString ChartContextMenu::UnitName(const QString& unit)
{
    // An empty unit still needs a visible caption.
    return unit.isEmpty() ? QStringLiteral("(no unit)") : unit;
}

void ChartContextMenu::OfferValueAxes(const ValueAxesPlan& plan)
{
    // A negative index means no unit on that side and gives an empty string.
    const auto unitAt = [&plan](int u) { return u < 0 ? QString() : plan.units[static_cast<std::size_t>(u)]; };
    const QString left = unitAt(plan.left);
    const QString right = unitAt(plan.right);
    for (QMenu* side : {leftAxisMenu_, rightAxisMenu_}) {
        // clear takes the choices out of the menu, but the group owns them, so they last until
        // their group is deleted on the next line.
        side->clear();
        // The last offer's choices go with their group.
        qDeleteAll(side->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly));
        // The entries appear only with three or more units.
        side->menuAction()->setVisible(plan.units.size() > 2);
        // A new group at each call, exclusive by default and parented to the submenu so the next
        // call's qDeleteAll finds it.
        auto* group = new QActionGroup(side);
        for (const QString& unit : plan.units) {
            QAction* choice = group->addAction(UnitName(unit));
            choice->setCheckable(true);
            // Checks the unit currently on this side.
            choice->setChecked(unit == (side == leftAxisMenu_ ? left : right));
            side->addAction(choice);
            // The unit chosen for one side leaves the other side's unit where it is, unless
            // it was that one: then the two change places.
            if (side == leftAxisMenu_)
                connect(choice, &QAction::triggered, this,
                        [this, unit, left, right] { emit ValueAxesChosen(unit, unit == right ? left : right); });
            else
                connect(choice, &QAction::triggered, this,
                        [this, unit, left, right] { emit ValueAxesChosen(unit == left ? right : left, unit); });
        }
    }
}

// Shows or hides the reception-time item without changing which axis is checked.
void ChartContextMenu::OfferReceptionTimeAxis(bool offered) { receptionTimeAxis_->setVisible(offered); }

}  // namespace qav1
