/*
 * Turns the chart's input events into changes of its view. EntryChart hands each wheel, mouse,
 * tooltip and context-menu event to the matching method, which reads the current ViewRange and
 * plot area and calls chart_.SetView or ResetView. A left press starts a gesture (a pan, or a
 * rubber band with Ctrl) that Move follows and Release ends; gesture_, pressPos_ and pressView_
 * carry it between those calls. The range box is a line edit over the chart: ShowRangeText fills
 * it from the view, and SetRangeText parses typed text back into the view. The constructor also
 * connects the context menu's axis, value-axis and "Reset zoom" items to the chart.
 */
#include "chart_interaction.h"

#include "chart_context_menu.h"
#include "entry_chart.h"
#include "time_labels.h"

#include <QAction>
#include <QChart>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRubberBand>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace qav1 {

namespace {

constexpr double kNearPoint = 4.0;                 // pixels around the plot where the pointer still names a record
constexpr int kSmallestRubberBand = 4;             // pixels: a smaller rectangle zooms nowhere
constexpr double kSampleLabelTime = 1292769192.0;  // seconds: a date and a time of day, as wide as any

}  // namespace

ChartInteraction::ChartInteraction(EntryChart& chart)
    : QObject(&chart), chart_(chart), rangeBox_(new QLineEdit(&chart)),
      rubberBand_(new QRubberBand(QRubberBand::Rectangle, chart.viewport()))
{
    // The horizontal range on view, as text that can be typed, above the plot's right end.
    rangeBox_->setObjectName(QStringLiteral("RangeBox"));
    // Click focus only: tabbing through the chart never lands in the box, but a click still lets
    // the user type.
    rangeBox_->setFocusPolicy(Qt::ClickFocus);
    rangeBox_->setFrame(false);
    rangeBox_->setAlignment(Qt::AlignRight);
    QPalette see = rangeBox_->palette();  // the chart's face shows through
    see.setColor(QPalette::Base, Qt::transparent);
    rangeBox_->setPalette(see);
    rangeBox_->setToolTip(QStringLiteral("The range on view; type another and press Enter"));
    // Enter applies the typed range, and SetRangeText then rewrites the box from the view, so text
    // that names no range is replaced.
    connect(rangeBox_, &QLineEdit::returnPressed, this, [this] { SetRangeText(rangeBox_->text()); });
    // editingFinished also fires on Enter, while the box still has focus and returnPressed has
    // already redrawn it; only once focus has gone does the box drop what was typed and show the
    // view again.
    connect(rangeBox_, &QLineEdit::editingFinished, this, [this] {
        if (!rangeBox_->hasFocus()) ShowRangeText();
    });

    // The chart itself receives these choices, so the axis and the units change through
    // EntryChart's slots, not through this object.
    ChartContextMenu* menu = chart.ContextMenu();
    connect(menu, &ChartContextMenu::AxisChosen, &chart, &EntryChart::SetAxis);
    connect(menu, &ChartContextMenu::ValueAxesChosen, &chart, &EntryChart::ShowValueAxes);
    connect(menu->ResetZoom(), &QAction::triggered, &chart, &EntryChart::ResetView);
}

void ChartInteraction::ShowRangeText()
{
    // The user's typing is left alone.
    if (rangeBox_->hasFocus() && rangeBox_->isModified()) return;
    // The text is in the units of the axis on view: formatted as times on either time axis, as
    // numbers on the record number axis.
    const ViewRange& view = chart_.View();
    rangeBox_->setText(RangeText(view.xMin, view.xMax, chart_.Axis() != ChartAxis::RecordNumber, chart_.locale_));
    // Clearing the modified flag marks the text as the view's own, so the next refresh may replace
    // it even while the box has focus.
    rangeBox_->setModified(false);
}

bool ChartInteraction::SetRangeText(const QString& text)
{
    double from = 0.0, to = 0.0;
    // from and to are used only when ParseRangeText reports a range; the vertical range of the
    // view is kept as it is.
    const bool named = ParseRangeText(text, chart_.Axis() != ChartAxis::RecordNumber, chart_.locale_, &from, &to);
    if (named) chart_.SetView({.xMin = from, .xMax = to, .yMin = chart_.View().yMin, .yMax = chart_.View().yMax});
    // Clearing the flag first lets ShowRangeText overwrite the box even though it still has focus.
    rangeBox_->setModified(false);
    ShowRangeText();
    return named;
}

void ChartInteraction::PlaceRangeBox()
{
    // The box is as wide as a time range at the sample instant plus 16 pixels, so its width does
    // not change with the view; the times are passed in milliseconds, hence the factor of 1000.
    const int width = rangeBox_->fontMetrics().horizontalAdvance(
                          RangeText(kSampleLabelTime * 1000.0, kSampleLabelTime * 1000.0, true, chart_.locale_)) +
                      16;
    // The box sits 4 pixels in from the chart's right edge and 2 pixels down from its top; on a
    // chart narrower than the box it starts at x 0.
    rangeBox_->setGeometry(std::max(chart_.width() - width - 4, 0), 2, width, RangeBoxHeight());
}

int ChartInteraction::RangeBoxHeight() const { return rangeBox_->sizeHint().height(); }

int ChartInteraction::RowAt(QPoint viewPos) const
{
    const QPointF pos = chart_.ChartPos(viewPos);
    // The points on the plot's edges are drawn half outside it: a little room around.
    if (!chart_.chart()->plotArea().adjusted(-kNearPoint, -kNearPoint, kNearPoint, kNearPoint).contains(pos)) return 0;
    // Only x counts: the row is the nearest one along the horizontal axis, whatever its value.
    return chart_.Model().RowNearest(chart_.Mapping().ToData(pos).x());
}

QString ChartInteraction::ToolTipAt(QPoint viewPos) const
{
    // Row 0 yields empty text, which ToolTip turns into a hidden tooltip.
    return chart_.Model().ToolTipText(RowAt(viewPos), chart_.locale_);
}

void ChartInteraction::ToolTip(QHelpEvent& event)
{
    const QString text = ToolTipAt(event.pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event.globalPos(), text, &chart_);
}

void ChartInteraction::ContextMenu(QContextMenuEvent& event)
{
    chart_.ContextMenu()->exec(event.globalPos());
    // exec blocks until the menu closes; accepting the event keeps it from going on to the parent
    // widget.
    event.accept();
}

void ChartInteraction::Wheel(QWheelEvent& event)
{
    // The wheel zooms time (with Ctrl too, as ever); with Ctrl and Shift it zooms the
    // values alone. Any other modifier leaves the wheel to the window.
    const Qt::KeyboardModifiers held =
        event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // Exactly Ctrl and Shift: Ctrl+Shift+Alt counts as another combination and is ignored below.
    const bool valuesOnly = held == (Qt::ControlModifier | Qt::ShiftModifier);
    if (!valuesOnly && held != Qt::NoModifier && held != Qt::ControlModifier) {
        event.ignore();
        return;
    }
    const QPoint delta = event.angleDelta();
    // The vertical delta is used first, else the horizontal one, so a tilting wheel zooms too.
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    if (steps == 0) return;
    const double factor = WheelZoomFactor(steps);
    const QPointF pos = chart_.ChartPos(event.position());
    const ViewRange& view = chart_.View();
    const QRectF plotBefore = chart_.chart()->plotArea();
    // Outside the plot the zoom centres on the middle of the view; each end is halved before
    // adding, as in Fit.
    const QPointF centre = plotBefore.contains(pos)
                               ? chart_.Mapping().ToData(pos)
                               : QPointF(view.xMin / 2.0 + view.xMax / 2.0, view.yMin / 2.0 + view.yMax / 2.0);
    // Only one axis scales: time by factor with the values at 1, or the values by factor with time
    // at 1.
    chart_.SetView(ZoomedAround(view, centre, valuesOnly ? 1.0 : factor, valuesOnly ? factor : 1.0));
    // Labels of another width move the plot's edges: keep the centre under the pointer.
    const QRectF plot = chart_.chart()->plotArea();
    // Example: if the zoom widens the value labels and the plot's left edge moves 10 pixels right,
    // centre lands 10 pixels off pos; panning by drift over the plot's width times the view's
    // width brings it back under the pointer. The y drift is negated because pixel y grows
    // downward.
    if (plot != plotBefore && plotBefore.contains(pos) && plot.width() > 0 && plot.height() > 0) {
        const QPointF drift = chart_.Mapping().ToPixels(centre) - pos;
        const ViewRange& zoomed = chart_.View();
        chart_.SetView(
            Panned(zoomed, drift.x() / plot.width() * zoomed.Width(), -drift.y() / plot.height() * zoomed.Height()));
    }
    event.accept();
}

bool ChartInteraction::Press(QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton) return false;
    pressPos_ = event.position();
    // The pan is measured from the press, against the view as it was then, so many moves do not
    // add up rounding errors.
    pressView_ = chart_.View();
    if (event.modifiers().testFlag(Qt::ControlModifier)) {
        gesture_ = Gesture::RubberBand;
        // The rubber band has zero size at the press point until the first move.
        rubberBand_->setGeometry(QRect(pressPos_.toPoint(), QSize()));
        rubberBand_->show();
    } else {
        gesture_ = Gesture::Pan;
        chart_.viewport()->setCursor(Qt::ClosedHandCursor);
    }
    event.accept();
    return true;
}

bool ChartInteraction::Move(QMouseEvent& event)
{
    switch (gesture_) {
    case Gesture::None: return false;
    case Gesture::Pan: {
        // Dragged data follows the pointer: the view moves the other way.
        const QRectF plot = chart_.chart()->plotArea();
        // Example: dragging 100 pixels right on a 500-pixel plot that shows 1000 ms moves the view
        // 200 ms left; y is not negated because pixel y grows downward.
        const QPointF moved = event.position() - pressPos_;
        // A plot with no area would divide by zero, so the view stays as it is.
        if (plot.width() > 0 && plot.height() > 0)
            chart_.SetView(Panned(pressView_, -moved.x() / plot.width() * pressView_.Width(),
                                  moved.y() / plot.height() * pressView_.Height()));
        break;
    }
    case Gesture::RubberBand:
        // normalized lets the rectangle be drawn in any direction.
        rubberBand_->setGeometry(QRect(pressPos_.toPoint(), event.position().toPoint()).normalized());
        break;
    }
    event.accept();
    return true;
}

bool ChartInteraction::Release(QMouseEvent& event)
{
    // A release with no gesture of ours in progress goes to the chart's own handling.
    if (event.button() != Qt::LeftButton || gesture_ == Gesture::None) return false;
    if (gesture_ == Gesture::RubberBand) {
        rubberBand_->hide();
        const QRectF drawn = QRectF(chart_.ChartPos(pressPos_), chart_.ChartPos(event.position())).normalized();
        // The rectangle is clipped to the plot; one under 4 pixels on either side counts as a
        // click and leaves the view as it was.
        const QRectF area = drawn.intersected(chart_.chart()->plotArea());
        if (area.width() >= kSmallestRubberBand && area.height() >= kSmallestRubberBand) {
            const PlotMapping mapping = chart_.Mapping();
            // bottomLeft is the data's low corner because pixel y grows downward.
            const QPointF low = mapping.ToData(area.bottomLeft());
            const QPointF high = mapping.ToData(area.topRight());
            chart_.SetView({.xMin = low.x(), .xMax = high.x(), .yMin = low.y(), .yMax = high.y()});
        }
    }
    chart_.viewport()->unsetCursor();
    gesture_ = Gesture::None;
    event.accept();
    return true;
}

bool ChartInteraction::DoubleClick(QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton) return false;
    chart_.ResetView();
    event.accept();
    return true;
}

}  // namespace qav1
