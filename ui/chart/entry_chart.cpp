#include "entry_chart.h"

#include "chart_context_menu.h"
#include "chart_point.h"
#include "limit_marks.h"
#include "reception_time_text.h"
#include "renderings.h"
#include "window_colours.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qav1 {

namespace {

const QString kToolTip = QStringLiteral("graphical value");
const QColor kLineColour(0, 0, 160);
const QColor kDarkLineColour(110, 170, 255);  // reads on the dark theme's face
constexpr double kDotSize = 4.0;  // pixels across a value drawn alone
constexpr int kRowTicks = 8;             // about this many record-number labels along the axis
constexpr int kValueTicks = 5;           // about this many value labels up the axis when zoomed
constexpr double kTimeLabelGap = 24.0;   // pixels between two time labels at the least
constexpr double kNearPoint = 8.0;       // pixels: how near the pointer names a point
constexpr int kSmallestRubberBand = 4;   // pixels: a smaller rectangle zooms nowhere
constexpr double kFarthestZoomOut = 100.0;  // times the whole view at the most
constexpr double kNarrowestRows = 2.0;
constexpr double kNarrowestTimeMs = 2000.0;
constexpr double kLoneTimeMarginMs = 60000.0;  // on either side of records that share one time
constexpr double kSampleLabelTime = 1292769192.0;  // seconds: a date and a time of day, as wide as any

// A span widened around its middle to at least `least` and narrowed to at most `most`.
void Fit(double& low, double& high, double least, double most)
{
    const double width = std::clamp(high - low, least, std::max(most, least));
    const double middle = low / 2.0 + high / 2.0;
    if (width == high - low || !std::isfinite(middle)) return;
    low = middle - width / 2.0;
    high = middle + width / 2.0;
}

}  // namespace

EntryChart::EntryChart(RenderLocale locale, QWidget* parent)
    : QChartView(parent), locale_(std::move(locale)), rowAxis_(new QValueAxis), timeAxis_(new QCategoryAxis),
      valueAxis_(new QValueAxis), dots_(new QScatterSeries), legendEntry_(new QLineSeries),
      menu_(new ChartContextMenu(this)),
      rubberBand_(new QRubberBand(QRubberBand::Rectangle, viewport()))
{
    setObjectName(QStringLiteral("Chart"));
    setToolTip(kToolTip);
    QChart* plot = chart();
    plot->legend()->hide();
    plot->setMargins(QMargins(2, 2, 6, 2));
    plot->setBackgroundRoundness(0);
    plot->setAnimationOptions(QChart::NoAnimation);

    rowAxis_->setObjectName(QStringLiteral("RowAxis"));
    rowAxis_->setLabelFormat(QStringLiteral("%.0f"));
    rowAxis_->setTickType(QValueAxis::TicksDynamic);
    rowAxis_->setTickAnchor(0.0);
    rowAxis_->setMinorTickCount(0);
    timeAxis_->setObjectName(QStringLiteral("TimeAxis"));
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    timeAxis_->setVisible(false);
    plot->addAxis(rowAxis_, Qt::AlignBottom);
    plot->addAxis(timeAxis_, Qt::AlignBottom);
    plot->addAxis(valueAxis_, Qt::AlignLeft);
    fullViewLabelFormat_ = valueAxis_->labelFormat();

    // A value between two gaps has no line to be part of: it shows as a dot.
    dots_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    dots_->setMarkerSize(kDotSize);
    dots_->setPen(Qt::NoPen);
    dots_->setBrush(LineColour());
    plot->addSeries(dots_);
    dots_->attachAxis(rowAxis_);
    dots_->attachAxis(valueAxis_);
    KeepOutOfLegend(dots_);

    // The legend, shown only while an axis leaves rows out, has this one entry: a series
    // without points in the line's pen.
    legendEntry_->setObjectName(QStringLiteral("LegendEntry"));
    legendEntry_->setPen(QPen(kLineColour, 1));
    plot->addSeries(legendEntry_);
    plot->legend()->setAlignment(Qt::AlignBottom);

    ConnectMenu();
    ApplyColourScheme();
    // The drawing has as many columns as the plot is wide: a new width draws it again, once
    // the layout that changed it is done (drawing lays the axes out again).
    connect(
        plot, &QChart::plotAreaChanged, this,
        [this](const QRectF& area) {
            if (static_cast<int>(area.width()) != drawnColumns_) Redraw();
        },
        Qt::QueuedConnection);
    SetRows({});
}

void EntryChart::ConnectMenu()
{
    connect(menu_, &ChartContextMenu::AxisChosen, this, &EntryChart::SetAxis);
    connect(menu_->ResetZoom(), &QAction::triggered, this, &EntryChart::ResetView);
    connect(menu_->CopyChart(), &QAction::triggered, this, &EntryChart::CopyPicture);
    connect(menu_->SaveChart(), &QAction::triggered, this, &EntryChart::SavePictureAs);
}

void EntryChart::SetRows(ChartRows rows)
{
    rows_ = std::move(rows);
    hasReceptionTimes_ = std::ranges::any_of(rows_.receptionTimes, [](double ms) { return !std::isnan(ms); });
    menu_->OfferReceptionTimeAxis(hasReceptionTimes_);
    // A capture without reception times has no such axis: the rows go back to their numbers.
    if (axis_ == ChartAxis::ReceptionTime && !hasReceptionTimes_) {
        SetAxis(ChartAxis::RecordNumber);
        return;
    }
    BuildSamples();
    fullView_ = WholeView();
    view_ = fullView_;
    Redraw();
}

void EntryChart::ExtendRows(ChartRows rows)
{
    const bool showsEverything = view_ == fullView_;
    const double lastBefore = samples_.xs.empty() ? fullView_.xMax : samples_.xs.back();
    const bool showsLast = view_.xMin <= lastBefore && lastBefore <= view_.xMax;
    rows_ = std::move(rows);
    BuildSamples();
    fullView_ = WholeView();
    if (showsEverything) {
        view_ = fullView_;
    } else if (showsLast && !samples_.xs.empty()) {
        const double moved = samples_.xs.back() - lastBefore;
        view_.xMin += moved;
        view_.xMax += moved;
    }
    Redraw();
}

void EntryChart::SetAxis(ChartAxis axis)
{
    menu_->ShowAxis(axis);
    if (axis == axis_) return;
    QAbstractAxis* const before = HorizontalAxis(axis_);
    QAbstractAxis* const after = HorizontalAxis(axis);
    axis_ = axis;
    for (QXYSeries* drawn : DrawnSeries()) {
        drawn->detachAxis(before);
        drawn->attachAxis(after);
    }
    before->setVisible(false);
    after->setVisible(true);
    BuildSamples();
    fullView_ = WholeView();
    view_ = fullView_;
    Redraw();
}

void EntryChart::BuildSamples()
{
    switch (axis_) {
    case ChartAxis::RecordNumber: samples_ = RecordNumberSamples(rows_.values); break;
    case ChartAxis::SatelliteTime: samples_ = SatelliteTimeSamples(rows_.values, rows_.satelliteTimes); break;
    case ChartAxis::ReceptionTime: samples_ = ReceptionTimeSamples(rows_.values, rows_.receptionTimes); break;
    }
    UpdateLegend();
}

void EntryChart::UpdateLegend()
{
    const int leftOut = RowsLeftOut();
    if (leftOut == 0) {
        chart()->legend()->hide();
        return;
    }
    legendEntry_->setName(QStringLiteral("%1 (%2 of %3 records without reception time left out)")
                              .arg(rows_.label)
                              .arg(leftOut)
                              .arg(RowCount()));
    chart()->legend()->show();
}

void EntryChart::KeepOutOfLegend(QXYSeries* series)
{
    for (QLegendMarker* marker : chart()->legend()->markers(series)) marker->setVisible(false);
}

ViewRange EntryChart::WholeView()
{
    ViewRange whole;
    if (axis_ == ChartAxis::RecordNumber) {
        whole.xMin = 1.0;
        whole.xMax = std::max(RowCount(), 2);
    } else if (samples_.xs.empty()) {
        whole.xMin = 0.0;
        whole.xMax = kLoneTimeMarginMs;
    } else {
        whole.xMin = samples_.xs.front();
        whole.xMax = samples_.xs.back();
        if (whole.xMin == whole.xMax) {
            whole.xMin -= kLoneTimeMarginMs;
            whole.xMax += kLoneTimeMarginMs;
        }
    }

    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (double value : samples_.ys) {
        if (!std::isfinite(value)) continue;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    if (lowest > highest) {
        lowest = 0.0;
        highest = 1.0;
    } else if (lowest == highest) {
        const double margin = std::max(std::abs(lowest) * 0.1, 1.0);
        lowest -= margin;
        highest += margin;
    }
    // The value axis rounds the whole view to numbers that read well.
    valueAxis_->setTickType(QValueAxis::TicksFixed);
    valueAxis_->setLabelFormat(fullViewLabelFormat_);
    valueAxis_->setRange(lowest, highest);
    valueAxis_->applyNiceNumbers();
    whole.yMin = valueAxis_->min();
    whole.yMax = valueAxis_->max();
    fullViewTicks_ = valueAxis_->tickCount();
    return whole;
}

void EntryChart::SetView(const ViewRange& view)
{
    ViewRange fitted = view;
    const double narrowest = axis_ == ChartAxis::RecordNumber ? kNarrowestRows : kNarrowestTimeMs;
    Fit(fitted.xMin, fitted.xMax, narrowest, fullView_.Width() * kFarthestZoomOut);
    const double smallest = std::max(std::abs(fitted.yMin) + std::abs(fitted.yMax), 1.0) * 1e-9;
    Fit(fitted.yMin, fitted.yMax, smallest, fullView_.Height() * kFarthestZoomOut);
    view_ = fitted;
    Redraw();
}

int EntryChart::PixelColumns() const
{
    const int plotWidth = static_cast<int>(chart()->plotArea().width());
    return std::max(plotWidth > 0 ? plotWidth : width(), 1);
}

void EntryChart::Redraw()
{
    SetAxisRanges();
    std::vector<QList<QPointF>> pieces = ReduceToPieces(samples_.Series(), view_.xMin, view_.xMax, PixelColumns());
    QList<QPointF> alone;
    std::erase_if(pieces, [&alone](const QList<QPointF>& piece) {
        if (piece.size() != 1) return false;
        alone.append(piece.front());
        return true;
    });
    dots_->replace(alone);
    while (pieces_.size() > pieces.size()) {
        QLineSeries* unused = pieces_.back();
        pieces_.pop_back();
        chart()->removeSeries(unused);
        delete unused;
    }
    while (pieces_.size() < pieces.size()) {
        auto* piece = new QLineSeries;
        // Every piece belongs to the one series of the chart: one colour for all.
        piece->setPen(QPen(LineColour(), 1));
        chart()->addSeries(piece);
        piece->attachAxis(HorizontalAxis(axis_));
        piece->attachAxis(valueAxis_);
        KeepOutOfLegend(piece);
        pieces_.push_back(piece);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces_[i]->replace(pieces[i]);
    DrawLimitLines();
    drawnColumns_ = static_cast<int>(chart()->plotArea().width());
}

void EntryChart::DrawLimitLines()
{
    for (QLineSeries* line : limitLines_) {
        chart()->removeSeries(line);
        delete line;
    }
    limitLines_.clear();
    for (const LimitClass c : kOutsideClasses) {
        const std::optional<double> limit = rows_.limits.LimitOf(c);
        if (!limit) continue;
        auto* line = new QLineSeries;
        line->setObjectName(QStringLiteral("Limit_%1").arg(QLatin1String(LimitClassName(c))));
        // Amber is darkened a little to stand out on the white plot.
        const QColor colour = IsRed(c) ? LookOf(c).background : LookOf(c).background.darker(120);
        line->setPen(QPen(colour, IsRed(c) ? 2 : 1, Qt::DashLine));
        line->append(view_.xMin, *limit);
        line->append(view_.xMax, *limit);
        chart()->addSeries(line);
        line->attachAxis(HorizontalAxis(axis_));
        line->attachAxis(valueAxis_);
        KeepOutOfLegend(line);
        limitLines_.push_back(line);
    }
}

void EntryChart::SetAxisRanges()
{
    if (axis_ == ChartAxis::RecordNumber) {
        // Range and interval change together: never lay out the old interval over the new
        // range, which for a wide range would make a label for every row.
        rowAxis_->setTickType(QValueAxis::TicksFixed);
        rowAxis_->setRange(view_.xMin, view_.xMax);
        rowAxis_->setTickInterval(NiceRowStep(view_.Width() / kRowTicks));
        rowAxis_->setTickType(QValueAxis::TicksDynamic);
    } else {
        SetTimeTicks();
    }
    SetValueTicks();
}

void EntryChart::SetValueTicks()
{
    valueAxis_->setTickType(QValueAxis::TicksFixed);
    valueAxis_->setRange(view_.yMin, view_.yMax);
    if (view_ == fullView_) {
        // The whole view keeps the ticks the axis chose for its nice numbers.
        valueAxis_->setTickCount(fullViewTicks_);
        valueAxis_->setLabelFormat(fullViewLabelFormat_);
        return;
    }
    // A zoomed range is arbitrary: its labels go on round numbers instead.
    const double step = NiceStep(view_.Height() / kValueTicks);
    valueAxis_->setTickAnchor(0.0);
    valueAxis_->setTickInterval(step);
    valueAxis_->setLabelFormat(StepLabelFormat(step));
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
}

void EntryChart::SetTimeTicks()
{
    for (const QString& label : timeAxis_->categoriesLabels()) timeAxis_->remove(label);
    timeAxis_->setRange(view_.xMin, view_.xMax);
    // A tick on the left edge still gets its label: the first category starts before it.
    timeAxis_->setStartValue(view_.xMin - 1.0);
    // As many labels as fit side by side: their width is that of a date and time.
    const QString sample = SatelliteTimeText(kSampleLabelTime, locale_);
    const double labelWidth = QFontMetrics(timeAxis_->labelsFont()).horizontalAdvance(sample) + kTimeLabelGap;
    const int fitting = std::max(static_cast<int>(PixelColumns() / labelWidth), 1);
    for (double tick : TimeTicks(view_.xMin, view_.xMax, fitting)) {
        const QString label = SatelliteTimeText(tick / 1000.0, locale_);
        // Labels name their categories and must differ; a clock outside the calendar has none.
        if (!label.isEmpty() && !timeAxis_->categoriesLabels().contains(label)) timeAxis_->append(label, tick);
    }
}

QPointF EntryChart::ChartPos(QPointF viewPos) const
{
    return chart()->mapFromScene(mapToScene(viewPos.toPoint()));
}

QAbstractAxis* EntryChart::HorizontalAxis(ChartAxis axis) const
{
    // Both clocks count milliseconds since 1970 along the one time axis.
    if (axis == ChartAxis::RecordNumber) return rowAxis_;
    return timeAxis_;
}

std::vector<QXYSeries*> EntryChart::DrawnSeries() const
{
    std::vector<QXYSeries*> drawn(pieces_.begin(), pieces_.end());
    drawn.push_back(dots_);
    return drawn;
}

PlotMapping EntryChart::Mapping() const { return PlotMapping(view_, chart()->plotArea()); }

int EntryChart::RowAt(QPoint viewPos) const
{
    const QPointF pos = ChartPos(viewPos);
    if (!chart()->plotArea().adjusted(-kNearPoint, -kNearPoint, kNearPoint, kNearPoint).contains(pos)) return 0;
    const std::optional<std::size_t> nearest = NearestSample(samples_, Mapping(), pos, kNearPoint);
    return nearest ? samples_.rows[*nearest] : 0;
}

QString EntryChart::ToolTipAt(QPoint viewPos) const
{
    const int row = RowAt(viewPos);
    if (row == 0) return kToolTip;
    const auto index = static_cast<std::size_t>(row - 1);
    if (axis_ == ChartAxis::ReceptionTime) {
        // Only rows with a reception time are drawn on its axis.
        const auto ms = static_cast<std::uint64_t>(rows_.receptionTimes[index]);
        return PointText(row, QString::fromStdString(ReceptionTimeText(ms)), rows_.entry, rows_.values[index],
                         rows_.unit, locale_);
    }
    const std::int32_t seconds = index < rows_.satelliteTimes.size() ? rows_.satelliteTimes[index] : 0;
    return PointText(row, seconds, rows_.entry, rows_.values[index], rows_.unit, locale_);
}

void EntryChart::CopyPicture() { QGuiApplication::clipboard()->setImage(Picture()); }

bool EntryChart::SavePictureAs()
{
    const QString path = chooseFile_(this, ProposedPicturePath(capturePath_, rows_.label));
    if (path.isEmpty()) return false;
    QString error;
    if (SavePicture(Picture(), path, &error)) return true;
    QMessageBox::warning(this, QStringLiteral("Save chart as PNG"),
                         QStringLiteral("The chart could not be saved as %1: %2").arg(path, error));
    return false;
}

QColor EntryChart::LineColour() const { return darkTheme_ ? kDarkLineColour : kLineColour; }

void EntryChart::ApplyColourScheme()
{
    const bool dark = IsDarkScheme(palette());
    // A light scheme keeps the chart's own light theme untouched.
    if (dark == darkTheme_) return;
    darkTheme_ = dark;
    QChart* plot = chart();
    // A theme recolours every series and the face: the line's own colour goes back on.
    plot->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    plot->setBackgroundRoundness(0);
    for (QLineSeries* piece : pieces_) piece->setPen(QPen(LineColour(), 1));
    dots_->setPen(Qt::NoPen);
    dots_->setBrush(LineColour());
}

void EntryChart::changeEvent(QEvent* event)
{
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        ApplyColourScheme();
}

bool EntryChart::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), ToolTipAt(help->pos()), this);
        return true;
    }
    return QChartView::viewportEvent(event);
}

void EntryChart::contextMenuEvent(QContextMenuEvent* event)
{
    menu_->exec(event->globalPos());
    event->accept();
}

void EntryChart::wheelEvent(QWheelEvent* event)
{
    // The wheel alone belongs to the window (it scrolls a window too small for the
    // screen): only Ctrl makes it zoom, wherever the pointer is.
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    if (steps == 0) return;
    const double factor = WheelZoomFactor(steps);
    const QPointF pos = ChartPos(event->position());
    const QPointF centre = chart()->plotArea().contains(pos)
                               ? Mapping().ToData(pos)
                               : QPointF(view_.xMin / 2.0 + view_.xMax / 2.0, view_.yMin / 2.0 + view_.yMax / 2.0);
    const bool verticalOnly = event->modifiers().testFlag(Qt::ShiftModifier);
    const QRectF plotBefore = chart()->plotArea();
    SetView(ZoomedAround(view_, centre, verticalOnly ? 1.0 : factor, factor));
    // Labels of another width move the plot's edges: keep the centre under the pointer.
    const QRectF plot = chart()->plotArea();
    if (plot != plotBefore && plotBefore.contains(pos) && plot.width() > 0 && plot.height() > 0) {
        const QPointF drift = Mapping().ToPixels(centre) - pos;
        SetView(Panned(view_, drift.x() / plot.width() * view_.Width(), -drift.y() / plot.height() * view_.Height()));
    }
    event->accept();
}

void EntryChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    pressPos_ = event->position();
    pressView_ = view_;
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        gesture_ = Gesture::RubberBand;
        rubberBand_->setGeometry(QRect(pressPos_.toPoint(), QSize()));
        rubberBand_->show();
    } else {
        gesture_ = Gesture::Pan;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void EntryChart::mouseMoveEvent(QMouseEvent* event)
{
    switch (gesture_) {
    case Gesture::None:
        QChartView::mouseMoveEvent(event);
        return;
    case Gesture::Pan: {
        // Dragged data follows the pointer: the view moves the other way.
        const QRectF plot = chart()->plotArea();
        const QPointF moved = event->position() - pressPos_;
        if (plot.width() > 0 && plot.height() > 0)
            SetView(Panned(pressView_, -moved.x() / plot.width() * pressView_.Width(),
                           moved.y() / plot.height() * pressView_.Height()));
        break;
    }
    case Gesture::RubberBand:
        rubberBand_->setGeometry(QRect(pressPos_.toPoint(), event->position().toPoint()).normalized());
        break;
    }
    event->accept();
}

void EntryChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || gesture_ == Gesture::None) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    if (gesture_ == Gesture::RubberBand) {
        rubberBand_->hide();
        const QRectF drawn = QRectF(ChartPos(pressPos_), ChartPos(event->position())).normalized();
        const QRectF area = drawn.intersected(chart()->plotArea());
        if (area.width() >= kSmallestRubberBand && area.height() >= kSmallestRubberBand) {
            const PlotMapping mapping = Mapping();
            const QPointF low = mapping.ToData(area.bottomLeft());
            const QPointF high = mapping.ToData(area.topRight());
            SetView({.xMin = low.x(), .xMax = high.x(), .yMin = low.y(), .yMax = high.y()});
        }
    }
    viewport()->unsetCursor();
    gesture_ = Gesture::None;
    event->accept();
}

void EntryChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QChartView::mouseDoubleClickEvent(event);
        return;
    }
    ResetView();
    event->accept();
}

}  // namespace qav1
