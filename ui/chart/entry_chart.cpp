#include "entry_chart.h"

#include "chart_context_menu.h"
#include "chart_interaction.h"
#include "chart_legend.h"
#include "chart_series.h"
#include "time_labels.h"
#include "chart_point.h"
#include "limit_marks.h"
#include "renderings.h"
#include "window_colours.h"

#include <QCategoryAxis>
#include <QChart>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>

namespace qav1 {

namespace {

constexpr double kDotSize = 4.0;
constexpr int kLegendBesideFrom = 1100;  // pixels across from which the legend may stand beside the plot
constexpr int kLegendInset = 4;          // pixels between the legend and the chart's edge
constexpr int kRowTicks = 8;             // about this many record-number labels along the axis
constexpr double kTimeLabelGap = 24.0;   // pixels between two time labels at the least
constexpr double kSampleLabelTime = 1292769192.0;  // seconds: a date and a time of day, as wide as any

QString AxisTitle(ChartAxis axis)
{
    switch (axis) {
    case ChartAxis::RecordNumber: return QStringLiteral("Record number");
    case ChartAxis::SatelliteTime: return QStringLiteral("Satellite time (UTC)");
    case ChartAxis::ReceptionTime: return QStringLiteral("Reception time (UTC)");
    }
    return {};
}

}  // namespace

// How one charted series is drawn: one line series a piece between gaps, its lone values
// as dots, and its legend entry.
struct EntryChart::SeriesDrawing {
    std::vector<QLineSeries*> pieces;
    QScatterSeries* dots = nullptr;
    QLineSeries* legend = nullptr;

    std::vector<QXYSeries*> Drawn() const
    {
        std::vector<QXYSeries*> drawn(pieces.begin(), pieces.end());
        drawn.push_back(dots);
        return drawn;
    }
};

EntryChart::EntryChart(RenderLocale locale, QWidget* parent)
    : QChartView(parent), locale_(std::move(locale)), rowAxis_(new QValueAxis), timeAxis_(new QCategoryAxis),
      valueScales_(*chart()), menu_(new ChartContextMenu(this)), interaction_(new ChartInteraction(*this)), legend_(new ChartLegend(this))
{
    setObjectName(QStringLiteral("Chart"));
    QChart* plot = chart();
    plot->setBackgroundRoundness(0);
    plot->setAnimationOptions(QChart::NoAnimation);
    // The axes write numbers as the value boxes do.
    plot->setLocalizeNumbers(true);
    plot->setLocale(AxisNumberLocale(locale_));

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
    plot->legend()->setAlignment(Qt::AlignBottom);
    // The chart's own legend cuts long names to fit one row: the chart has a legend of its
    // own instead (ChartLegend), whose entries wrap; this one stays hidden.
    plot->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    plot->legend()->hide();
    legend_->hide();
    connect(legend_, &ChartLegend::SeriesShown, this, &EntryChart::ShowSeries);

    plot->setMargins(QMargins(2, interaction_->RangeBoxHeight(), 6, 2));
    interaction_->PlaceRangeBox();

    ApplyColourScheme();
    // The drawing has as many columns as the plot is wide: a new width draws it again, once
    // the layout that changed it is done (drawing lays the axes out again).
    connect(
        plot, &QChart::plotAreaChanged, this,
        [this](const QRectF& area) {
            if (static_cast<int>(std::ceil(area.width())) != drawnColumns_) Redraw();
        },
        Qt::QueuedConnection);
    SetRows({});
}

EntryChart::~EntryChart() = default;

QLineEdit* EntryChart::RangeBox() const { return interaction_->RangeBox(); }

bool EntryChart::SetRangeText(const QString& text) { return interaction_->SetRangeText(text); }

int EntryChart::RowAt(QPoint viewPos) const { return interaction_->RowAt(viewPos); }

QString EntryChart::ToolTipAt(QPoint viewPos) const { return interaction_->ToolTipAt(viewPos); }

void EntryChart::TimesChanged()
{
    menu_->OfferReceptionTimeAxis(model_.HasReceptionTimes());
    // A capture without reception times has no such axis: the rows go back to their numbers.
    if (model_.Axis() == ChartAxis::ReceptionTime && !model_.HasReceptionTimes()) {
        menu_->ShowAxis(ChartAxis::RecordNumber);
        HorizontalAxis(ChartAxis::ReceptionTime)->setVisible(false);
        model_.SetAxis(ChartAxis::RecordNumber);
        HorizontalAxis(ChartAxis::RecordNumber)->setVisible(true);
    }
}

void EntryChart::SetRows(ChartRows rows) { InstallRows(std::move(rows), std::nullopt); }

bool EntryChart::SetRows(ChartRows rows, const std::function<bool()>& keepGoing)
{
    const std::uint64_t changedBefore = model_.RowsChanged();
    const ChartAxis axis = model_.AxisFor(rows);
    // The thread reads only these rows, which nothing else can reach meanwhile. Where no
    // thread can be started, the layout is made here, when it is asked for.
    std::future<AxisSamples> layout = std::async(std::launch::async | std::launch::deferred, [axis, &rows] {
        return LayoutAlong(axis, rows.values, rows.satelliteTimes, rows.receptionTimes);
    });
    bool abandoned = false;
    while (layout.wait_for(std::chrono::milliseconds(2)) == std::future_status::timeout)
        if (!abandoned && !keepGoing()) abandoned = true;
    if (abandoned || model_.RowsChanged() != changedBefore) return false;
    // The axis was changed meanwhile: the layout is made again for the axis now on view.
    if (model_.AxisFor(rows) != axis) {
        InstallRows(std::move(rows), std::nullopt);
        return true;
    }
    InstallRows(std::move(rows), layout.get());
    return true;
}

void EntryChart::InstallRows(ChartRows rows, std::optional<AxisSamples> layout)
{
    model_.CountRowsChange();
    while (model_.SeriesCount() > 0) DropSeries(static_cast<std::size_t>(model_.SeriesCount() - 1));
    valueScales_.Choose({}, {});
    model_.SetTimes(rows);
    TimesChanged();
    if (rows.entry != 0 || !rows.values.empty()) {
        model_.AddSeries(std::move(rows));
        AddDrawing();
    }
    model_.BuildLayout(std::move(layout));
    RebuildValueAxes();
    model_.SetFullView(WholeView());
    model_.ShowWhole();
    UpdateTitles();
    Redraw();
}

bool EntryChart::AddRows(ChartRows rows)
{
    if (model_.SeriesCount() == 0) {
        SetRows(std::move(rows));
        return true;
    }
    if (model_.SeriesOf(rows.entry) || SeriesCount() >= kMostSeries) return false;
    model_.CountRowsChange();
    rows.values.resize(static_cast<std::size_t>(RowCount()), std::numeric_limits<double>::quiet_NaN());
    ChartSeriesData& added = model_.AddSeries(std::move(rows));
    model_.FillSeriesValues(added);
    AddDrawing();
    ShowSeriesChanged();
    return true;
}

void EntryChart::ShowSeriesChanged()
{
    RebuildValueAxes();
    const bool showsEverything = model_.ShowsEverything();
    model_.SetFullView(WholeView());
    if (showsEverything)
        model_.ShowWhole();
    else
        model_.KeepHorizontalRange();
    UpdateTitles();
    Redraw();
}

bool EntryChart::RemoveEntry(int entry)
{
    const std::optional<std::size_t> found = model_.SeriesOf(entry);
    if (!found) return false;
    model_.CountRowsChange();
    DropSeries(*found);
    ShowSeriesChanged();
    return true;
}

void EntryChart::ExtendRows(std::vector<ChartRows> rows)
{
    if (rows.empty()) return;
    model_.CountRowsChange();
    const bool showsEverything = model_.ShowsEverything();
    const std::vector<double>& xs = model_.Samples().xs;
    const double lastBefore = xs.empty() ? model_.FullView().xMax : xs.back();
    const bool showsLast = model_.ShowsLastRow();
    model_.ExtendSeries(std::move(rows));
    menu_->OfferReceptionTimeAxis(model_.HasReceptionTimes());
    model_.SetFullView(WholeView());
    // A zoomed view of the last row moves along by as much as the last row moved; any
    // other stays put.
    if (showsEverything)
        model_.ShowWhole();
    else if (showsLast && !xs.empty())
        model_.MoveView(xs.back() - lastBefore);
    UpdateTitles();
    Redraw();
}

int EntryChart::ChartedEntry() const { return model_.SeriesCount() == 0 ? 0 : model_.Series(0).rows.entry; }

void EntryChart::AddDrawing()
{
    SeriesDrawing drawing;
    // A value between two gaps has no line to be part of: it shows as a dot.
    drawing.dots = new QScatterSeries;
    drawing.dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    drawing.dots->setMarkerSize(kDotSize);
    chart()->addSeries(drawing.dots);
    KeepOutOfLegend(drawing.dots);
    // The legend's entry: a series without points in the line's pen.
    drawing.legend = new QLineSeries;
    drawing.legend->setObjectName(QStringLiteral("LegendEntry"));
    chart()->addSeries(drawing.legend);
    drawings_.push_back(std::move(drawing));
    ApplyPens(drawings_.size() - 1);
}

void EntryChart::DropSeries(std::size_t k)
{
    const SeriesDrawing& drawing = drawings_.at(k);
    for (QXYSeries* drawn : drawing.Drawn()) {
        chart()->removeSeries(drawn);
        delete drawn;
    }
    chart()->removeSeries(drawing.legend);
    delete drawing.legend;
    drawings_.erase(drawings_.begin() + static_cast<std::ptrdiff_t>(k));
    model_.RemoveSeries(k);
}

void EntryChart::RebuildValueAxes()
{
    const ValueAxesPlan& plan = valueScales_.Rebuild(model_);
    for (std::size_t k = 0; k < drawings_.size(); ++k) AttachSeries(k);
    menu_->OfferValueAxes(plan);
}

void EntryChart::AttachSeries(std::size_t k)
{
    QValueAxis* valueAxis = valueScales_.Axis(model_.Series(k).scale);
    for (QXYSeries* drawn : drawings_.at(k).Drawn()) {
        for (QAbstractAxis* attached : drawn->attachedAxes()) drawn->detachAxis(attached);
        drawn->attachAxis(HorizontalAxis(model_.Axis()));
        drawn->attachAxis(valueAxis);
    }
}

void EntryChart::ShowValueAxes(const QString& leftUnit, const QString& rightUnit)
{
    valueScales_.Choose(leftUnit, rightUnit);
    ShowSeriesChanged();
}

void EntryChart::SetAxis(ChartAxis axis)
{
    menu_->ShowAxis(axis);
    if (axis == model_.Axis()) return;
    QAbstractAxis* const before = HorizontalAxis(model_.Axis());
    QAbstractAxis* const after = HorizontalAxis(axis);
    model_.SetAxis(axis);
    for (const SeriesDrawing& drawing : drawings_) {
        for (QXYSeries* drawn : drawing.Drawn()) {
            drawn->detachAxis(before);
            drawn->attachAxis(after);
        }
    }
    before->setVisible(false);
    after->setVisible(true);
    model_.BuildLayout();
    model_.SetFullView(WholeView());
    model_.ShowWhole();
    UpdateTitles();
    Redraw();
}

void EntryChart::UpdateLegend()
{
    std::vector<ChartLegend::Entry> entries;
    for (std::size_t k = 0; k < drawings_.size(); ++k) {
        const ChartSeriesData& series = model_.Series(k);
        QStringList about;
        if (!series.rows.unit.isEmpty()) about << series.rows.unit;
        QString axis =
            series.scale == valueScales_.Plan().left ? QStringLiteral("left axis") : QStringLiteral("right axis");
        if (!valueScales_.OnView(series.scale)) {
            // No axis on view gives its scale: the legend does.
            const auto [low, high] = valueScales_.Range(series.scale, model_.View());
            const QString range = QStringLiteral("%1 \u2026 %2").arg(CompactNumber(low, locale_), CompactNumber(high, locale_));
            about << range;
            axis = QStringLiteral("no axis on view; from %1 at the bottom to %2 at the top").arg(
                CompactNumber(low, locale_), CompactNumber(high, locale_));
        }
        QString name = series.rows.label;
        if (!about.isEmpty()) name += QStringLiteral(" (%1)").arg(about.join(QStringLiteral(", ")));
        drawings_[k].legend->setName(name);
        const QString unit = series.rows.unit.isEmpty() ? QStringLiteral("no unit") : series.rows.unit;
        entries.push_back({.name = name,
                           .toolTip = QStringLiteral("%1 in %2, %3\nClick to %4 it")
                                          .arg(series.rows.label, unit, axis,
                                               series.shown ? QStringLiteral("hide") : QStringLiteral("show")),
                           .pen = SeriesPen(series.slot, darkTheme_),
                           .shown = series.shown});
    }
    legend_->SetEntries(entries, chart()->legend()->labelColor());
    PlaceLegend();
}

void EntryChart::PlaceLegend()
{
    // Beside the plot where the chart is wide and the names are not, else below it, in as
    // many rows as the names need; the plot keeps clear of it.
    const bool any = !drawings_.empty();
    legend_->setVisible(any);
    const int top = interaction_->RangeBoxHeight();
    QMargins margins(2, top, 6, 2);
    if (any) {
        const int column = legend_->ColumnWidth();
        const bool beside = width() >= kLegendBesideFrom && column <= width() / 4 && legend_->ColumnHeight() <= height() - top;
        legend_->SetBeside(beside);
        if (beside) {
            legend_->setGeometry(width() - column - kLegendInset, top, column, legend_->ColumnHeight());
            margins.setRight(margins.right() + column + kLegendInset);
        } else {
            const int across = std::max(width() - 2 * kLegendInset, 1);
            const int rows = legend_->RowsHeight(across);
            legend_->setGeometry(kLegendInset, height() - rows - kLegendInset, across, rows);
            margins.setBottom(margins.bottom() + rows + kLegendInset);
        }
    }
    if (chart()->margins() != margins) chart()->setMargins(margins);
}

void EntryChart::ShowSeries(int series, bool shown)
{
    if (series < 0 || series >= SeriesCount()) return;
    const auto k = static_cast<std::size_t>(series);
    model_.Series(k).shown = shown;
    for (QXYSeries* drawn : drawings_[k].Drawn()) drawn->setVisible(shown);
    UpdateLegend();
}

bool EntryChart::IsSeriesShown(int series) const
{
    return series >= 0 && series < SeriesCount() && model_.Series(static_cast<std::size_t>(series)).shown;
}

void EntryChart::UpdateTitles()
{
    const ChartAxis axis = model_.Axis();
    QString title = AxisTitle(axis);
    if (const int leftOut = RowsLeftOut(); leftOut > 0 && axis == ChartAxis::ReceptionTime)
        title = QStringLiteral("Reception time (UTC; %1 of %2 records without one left out)").arg(leftOut).arg(RowCount());
    HorizontalAxis(axis)->setTitleText(title);
    valueScales_.SetTitles(model_);
}

void EntryChart::KeepOutOfLegend(QXYSeries* series)
{
    for (QLegendMarker* marker : chart()->legend()->markers(series)) marker->setVisible(false);
}

ViewRange EntryChart::WholeView()
{
    ViewRange whole;
    std::tie(whole.xMin, whole.xMax) = model_.WholeXRange();
    std::tie(whole.yMin, whole.yMax) = valueScales_.FitWhole(model_);
    return whole;
}

void EntryChart::SetView(const ViewRange& view)
{
    model_.SetView(view);
    Redraw();
}

int EntryChart::PixelColumns() const
{
    // Every pixel the plot touches has a column: none is a column at most a pixel wide,
    // and so no pixel lies between two columns' strokes.
    const int plotWidth = static_cast<int>(std::ceil(chart()->plotArea().width()));
    return std::max(plotWidth > 0 ? plotWidth : width(), 1);
}

void EntryChart::Redraw()
{
    SetAxisRanges();
    for (std::size_t k = 0; k < drawings_.size(); ++k) RedrawSeries(k);
    DrawLimitLines();
    UpdateLegend();
    interaction_->ShowRangeText();
    drawnColumns_ = static_cast<int>(std::ceil(chart()->plotArea().width()));
}

void EntryChart::RedrawSeries(std::size_t k)
{
    const ChartSeriesData& series = model_.Series(k);
    SeriesDrawing& drawing = drawings_[k];
    const AxisSamples& layout = model_.Samples();
    const ViewRange& view = model_.View();
    const SeriesSamples samples{.xs = layout.xs, .ys = series.ys, .longestStep = layout.longestStep};
    std::vector<QList<QPointF>> pieces = ReduceToPieces(samples, view.xMin, view.xMax, PixelColumns());
    // The axis counts in its power of ten.
    const double power = valueScales_.Power(series.scale);
    if (power != 1.0)
        for (QList<QPointF>& piece : pieces)
            for (QPointF& point : piece) point.setY(point.y() / power);
    QList<QPointF> alone;
    std::erase_if(pieces, [&alone](const QList<QPointF>& piece) {
        if (piece.size() != 1) return false;
        alone.append(piece.front());
        return true;
    });
    drawing.dots->replace(alone);
    while (drawing.pieces.size() > pieces.size()) {
        QLineSeries* unused = drawing.pieces.back();
        drawing.pieces.pop_back();
        chart()->removeSeries(unused);
        delete unused;
    }
    const QPen pen = SeriesPen(series.slot, darkTheme_);
    while (drawing.pieces.size() < pieces.size()) {
        auto* piece = new QLineSeries;
        // Every piece belongs to the one series: one pen for all.
        piece->setPen(pen);
        chart()->addSeries(piece);
        piece->attachAxis(HorizontalAxis(model_.Axis()));
        piece->attachAxis(valueScales_.Axis(series.scale));
        KeepOutOfLegend(piece);
        piece->setVisible(series.shown);
        drawing.pieces.push_back(piece);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) drawing.pieces[i]->replace(pieces[i]);
}

void EntryChart::DrawLimitLines()
{
    // The limits of the entry charted first, against its axis.
    const std::vector<std::pair<LimitClass, double>> limits = model_.FirstLimits();
    // (Without limits there may be no scale yet: the chart is being made.)
    const int scale = limits.empty() ? -1 : model_.Series(0).scale;
    QValueAxis* const valueAxis = scale < 0 ? nullptr : valueScales_.Axis(scale);
    const double power = scale < 0 ? 1.0 : valueScales_.Power(scale);
    const ViewRange& view = model_.View();
    const auto ends = [&view, power](double limit) {
        return QList<QPointF>{{view.xMin, limit / power}, {view.xMax, limit / power}};
    };
    // The same lines against the same axes move with the view: a series taken out of the
    // chart and put in again on every redraw would stir the legend.
    bool same = limitLines_.size() == limits.size();
    for (std::size_t i = 0; same && i < limits.size(); ++i) {
        const QList<QAbstractAxis*> axes = limitLines_[i]->attachedAxes();
        same = limitLines_[i]->objectName() == QStringLiteral("Limit_%1").arg(QLatin1String(LimitClassName(limits[i].first))) &&
               axes.contains(HorizontalAxis(model_.Axis())) && axes.contains(valueAxis);
    }
    if (same) {
        for (std::size_t i = 0; i < limits.size(); ++i) limitLines_[i]->replace(ends(limits[i].second));
        return;
    }
    for (QLineSeries* line : limitLines_) {
        chart()->removeSeries(line);
        delete line;
    }
    limitLines_.clear();
    for (const auto& [c, limit] : limits) {
        auto* line = new QLineSeries;
        line->setObjectName(QStringLiteral("Limit_%1").arg(QLatin1String(LimitClassName(c))));
        // Amber is darkened a little to stand out on the white plot.
        const QColor colour = IsRed(c) ? LookOf(c).background : LookOf(c).background.darker(120);
        line->setPen(QPen(colour, IsRed(c) ? 2 : 1, Qt::DashLine));
        line->append(ends(limit));
        chart()->addSeries(line);
        line->attachAxis(HorizontalAxis(model_.Axis()));
        line->attachAxis(valueAxis);
        KeepOutOfLegend(line);
        limitLines_.push_back(line);
    }
}

void EntryChart::SetAxisRanges()
{
    const ViewRange& view = model_.View();
    if (model_.Axis() == ChartAxis::RecordNumber) {
        // Range and interval change together: never lay out the old interval over the new
        // range, which for a wide range would make a label for every row.
        rowAxis_->setTickType(QValueAxis::TicksFixed);
        rowAxis_->setRange(view.xMin, view.xMax);
        rowAxis_->setTickInterval(NiceRowStep(view.Width() / kRowTicks));
        rowAxis_->setTickType(QValueAxis::TicksDynamic);
    } else {
        SetTimeTicks();
    }
    valueScales_.ShowView(view, model_.ShowsEverything());
}

void EntryChart::SetTimeTicks()
{
    const ViewRange& view = model_.View();
    for (const QString& label : timeAxis_->categoriesLabels()) timeAxis_->remove(label);
    timeAxis_->setRange(view.xMin, view.xMax);
    // A tick on the left edge still gets its label: the first category starts before it.
    timeAxis_->setStartValue(view.xMin - 1.0);
    // As many labels as fit side by side: their width is at most that of a date and time.
    const QString sample = SatelliteTimeText(kSampleLabelTime, locale_);
    const double labelWidth = QFontMetrics(timeAxis_->labelsFont()).horizontalAdvance(sample) + kTimeLabelGap;
    const int fitting = std::max(static_cast<int>(PixelColumns() / labelWidth), 1);
    const TimeAxisTicks ticks = CalendarTicks(view.xMin, view.xMax, fitting);
    for (std::size_t k = 0; k < ticks.ticks.size(); ++k) {
        const QString label = TimeTickLabel(ticks, k, locale_);
        // Labels name their categories and must differ; a clock outside the calendar has none.
        if (!label.isEmpty() && !timeAxis_->categoriesLabels().contains(label)) timeAxis_->append(label, ticks.ticks[k]);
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

const std::vector<QLineSeries*>& EntryChart::Pieces(int series) const
{
    static const std::vector<QLineSeries*> kNone;
    if (series < 0 || series >= SeriesCount()) return kNone;
    return drawings_[static_cast<std::size_t>(series)].pieces;
}

QScatterSeries* EntryChart::Dots(int series) const
{
    if (series < 0 || series >= SeriesCount()) return nullptr;
    return drawings_[static_cast<std::size_t>(series)].dots;
}

QLineSeries* EntryChart::LegendEntry(int series) const
{
    if (series < 0 || series >= SeriesCount()) return nullptr;
    return drawings_[static_cast<std::size_t>(series)].legend;
}

int EntryChart::SlotOf(int series) const { return model_.Series(static_cast<std::size_t>(series)).slot; }

QValueAxis* EntryChart::ValueAxis() const { return valueScales_.Axis(valueScales_.Plan().left); }

QValueAxis* EntryChart::ValueAxisOf(int series) const
{
    return valueScales_.Axis(model_.Series(static_cast<std::size_t>(series)).scale);
}

PlotMapping EntryChart::Mapping() const { return PlotMapping(model_.View(), chart()->plotArea()); }

void EntryChart::ApplyPens(std::size_t k)
{
    const SeriesDrawing& drawing = drawings_.at(k);
    const QPen pen = SeriesPen(model_.Series(k).slot, darkTheme_);
    for (QLineSeries* piece : drawing.pieces) piece->setPen(pen);
    drawing.dots->setPen(Qt::NoPen);
    drawing.dots->setBrush(pen.color());
    drawing.legend->setPen(pen);
}

void EntryChart::ApplyColourScheme()
{
    const bool dark = IsDarkScheme(palette());
    // A light scheme keeps the chart's own light theme untouched.
    if (dark == darkTheme_) return;
    darkTheme_ = dark;
    QChart* plot = chart();
    // A theme recolours every series and the face: the series' own colours go back on.
    plot->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    plot->setBackgroundRoundness(0);
    for (std::size_t k = 0; k < drawings_.size(); ++k) ApplyPens(k);
    // The limit lines take their classes' colours again, drawn anew.
    for (QLineSeries* line : limitLines_) {
        chart()->removeSeries(line);
        delete line;
    }
    limitLines_.clear();
    DrawLimitLines();
}

void EntryChart::paintEvent(QPaintEvent* event)
{
    QChartView::paintEvent(event);
    if (!hasFocus()) return;
    // The keyboard's place: a line of the highlight colour along the four edges, as the
    // navigator shows it.
    constexpr int kMark = 2;
    QPainter painter(viewport());
    const QColor mark = palette().color(QPalette::Highlight);
    const QRect all = viewport()->rect();
    painter.fillRect(0, 0, all.width(), kMark, mark);
    painter.fillRect(0, all.height() - kMark, all.width(), kMark, mark);
    painter.fillRect(0, 0, kMark, all.height(), mark);
    painter.fillRect(all.width() - kMark, 0, kMark, all.height(), mark);
}

void EntryChart::focusInEvent(QFocusEvent* event)
{
    QChartView::focusInEvent(event);
    viewport()->update();
}

void EntryChart::focusOutEvent(QFocusEvent* event)
{
    QChartView::focusOutEvent(event);
    viewport()->update();
}

void EntryChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    interaction_->PlaceRangeBox();
    PlaceLegend();
}

void EntryChart::changeEvent(QEvent* event)
{
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        ApplyColourScheme();
}

// The input goes to the interaction; what it leaves is the chart view's own.
bool EntryChart::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QChartView::viewportEvent(event);
    interaction_->ToolTip(*static_cast<QHelpEvent*>(event));
    return true;
}

void EntryChart::contextMenuEvent(QContextMenuEvent* event) { interaction_->ContextMenu(*event); }

void EntryChart::wheelEvent(QWheelEvent* event) { interaction_->Wheel(*event); }

void EntryChart::mousePressEvent(QMouseEvent* event)
{
    if (!interaction_->Press(*event)) QChartView::mousePressEvent(event);
}

void EntryChart::mouseMoveEvent(QMouseEvent* event)
{
    if (!interaction_->Move(*event)) QChartView::mouseMoveEvent(event);
}

void EntryChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (!interaction_->Release(*event)) QChartView::mouseReleaseEvent(event);
}

void EntryChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!interaction_->DoubleClick(*event)) QChartView::mouseDoubleClickEvent(event);
}

}  // namespace qav1
