#include "entry_chart.h"

#include "chart_context_menu.h"
#include "chart_legend.h"
#include "chart_series.h"
#include "time_labels.h"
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
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <span>

namespace qav1 {

namespace {

bool AnyReceptionTime(const ChartRows& rows)
{
    return std::ranges::any_of(rows.receptionTimes, [](double ms) { return !std::isnan(ms); });
}

// Where rows go along an axis: their xs and their order, and the values in that order.
AxisSamples LayoutAlong(ChartAxis axis, std::span<const double> values, std::span<const std::int32_t> satelliteTimes,
                        std::span<const double> receptionTimes)
{
    switch (axis) {
    case ChartAxis::RecordNumber: return RecordNumberSamples(values);
    case ChartAxis::SatelliteTime: return SatelliteTimeSamples(values, satelliteTimes);
    case ChartAxis::ReceptionTime: return ReceptionTimeSamples(values, receptionTimes);
    }
    return {};
}

constexpr double kDotSize = 4.0;
constexpr int kLegendBesideFrom = 1100;  // pixels across from which the legend may stand beside the plot
constexpr int kLegendInset = 4;          // pixels between the legend and the chart's edge  // pixels across a value drawn alone
constexpr int kRowTicks = 8;             // about this many record-number labels along the axis
constexpr int kValueTicks = 5;           // about this many value labels up the axis when zoomed
constexpr double kTimeLabelGap = 24.0;   // pixels between two time labels at the least
constexpr double kNearPoint = 4.0;       // pixels around the plot where the pointer still names a record
constexpr int kSmallestRubberBand = 4;   // pixels: a smaller rectangle zooms nowhere
constexpr double kViewMargin = 0.05;     // of the whole view: how far the view may stray past the data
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

// One charted entry: its rows, its values along the axis and its drawing.
struct EntryChart::Series {
    ChartRows rows;          // the times live in the chart, once for all series
    std::vector<double> ys;  // ys[k] is the value of the record drawn at the axis's k-th x
    int slot = 0;            // its colour and dashes
    int scale = 0;           // the value axis it is drawn against
    std::vector<QLineSeries*> pieces;
    QScatterSeries* dots = nullptr;
    QLineSeries* legend = nullptr;
    bool shown = true;  // the legend hides a series and shows it again

    std::vector<QXYSeries*> Drawn() const
    {
        std::vector<QXYSeries*> drawn(pieces.begin(), pieces.end());
        drawn.push_back(dots);
        return drawn;
    }
};

// One value axis: the unit of its series and their whole range.
struct EntryChart::ValueScale {
    QString unit;
    QValueAxis* axis = nullptr;
    double fullMin = 0.0, fullMax = 1.0;  // in the values' own units
    int fullTicks = 5;
    int exponent = 0;    // the axis counts in 10^exponent
    double power = 1.0;  // 10^exponent
};

EntryChart::EntryChart(RenderLocale locale, QWidget* parent)
    : QChartView(parent), locale_(std::move(locale)), rowAxis_(new QValueAxis), timeAxis_(new QCategoryAxis),
      menu_(new ChartContextMenu(this)), rangeBox_(new QLineEdit(this)), legend_(new ChartLegend(this)),
      rubberBand_(new QRubberBand(QRubberBand::Rectangle, viewport()))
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

    // The horizontal range on view, as text that can be typed, above the plot's right end.
    rangeBox_->setObjectName(QStringLiteral("RangeBox"));
    rangeBox_->setFocusPolicy(Qt::ClickFocus);
    rangeBox_->setFrame(false);
    rangeBox_->setAlignment(Qt::AlignRight);
    QPalette see = rangeBox_->palette();  // the chart's face shows through
    see.setColor(QPalette::Base, Qt::transparent);
    rangeBox_->setPalette(see);
    rangeBox_->setToolTip(QStringLiteral("The range on view; type another and press Enter"));
    connect(rangeBox_, &QLineEdit::returnPressed, this, [this] { SetRangeText(rangeBox_->text()); });
    connect(rangeBox_, &QLineEdit::editingFinished, this, [this] {
        if (!rangeBox_->hasFocus()) ShowRangeText();
    });
    plot->setMargins(QMargins(2, rangeBox_->sizeHint().height(), 6, 2));
    PlaceRangeBox();

    ConnectMenu();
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

void EntryChart::ConnectMenu()
{
    connect(menu_, &ChartContextMenu::AxisChosen, this, &EntryChart::SetAxis);
    connect(menu_, &ChartContextMenu::ValueAxesChosen, this, &EntryChart::ShowValueAxes);
    connect(menu_->ResetZoom(), &QAction::triggered, this, &EntryChart::ResetView);
    connect(menu_->CopyChart(), &QAction::triggered, this, &EntryChart::CopyPicture);
    connect(menu_->SaveChart(), &QAction::triggered, this, &EntryChart::SavePictureAs);
    connect(menu_->ExportSpan(), &QAction::triggered, this, &EntryChart::SpanExportRequested);
}

void EntryChart::SetTimes(ChartRows& rows)
{
    rowCount_ = static_cast<int>(rows.values.size());
    satelliteTimes_ = std::move(rows.satelliteTimes);
    receptionTimes_ = std::move(rows.receptionTimes);
    rows.satelliteTimes.clear();
    rows.receptionTimes.clear();
    hasReceptionTimes_ = std::ranges::any_of(receptionTimes_, [](double ms) { return !std::isnan(ms); });
    menu_->OfferReceptionTimeAxis(hasReceptionTimes_);
}

ChartAxis EntryChart::AxisFor(const ChartRows& rows) const
{
    return axis_ == ChartAxis::ReceptionTime && !AnyReceptionTime(rows) ? ChartAxis::RecordNumber : axis_;
}

void EntryChart::SetRows(ChartRows rows) { InstallRows(std::move(rows), std::nullopt); }

bool EntryChart::SetRows(ChartRows rows, const std::function<bool()>& keepGoing)
{
    const std::uint64_t changedBefore = rowsChanged_;
    const ChartAxis axis = AxisFor(rows);
    // The thread reads only these rows, which nothing else can reach meanwhile. Where no
    // thread can be started, the layout is made here, when it is asked for.
    std::future<AxisSamples> layout = std::async(std::launch::async | std::launch::deferred, [axis, &rows] {
        return LayoutAlong(axis, rows.values, rows.satelliteTimes, rows.receptionTimes);
    });
    bool abandoned = false;
    while (layout.wait_for(std::chrono::milliseconds(2)) == std::future_status::timeout)
        if (!abandoned && !keepGoing()) abandoned = true;
    if (abandoned || rowsChanged_ != changedBefore) return false;
    // The axis was changed meanwhile: the layout is made again for the axis now on view.
    if (AxisFor(rows) != axis) {
        InstallRows(std::move(rows), std::nullopt);
        return true;
    }
    InstallRows(std::move(rows), layout.get());
    return true;
}

void EntryChart::InstallRows(ChartRows rows, std::optional<AxisSamples> layout)
{
    ++rowsChanged_;
    while (!series_.empty()) DropSeries(series_.size() - 1);
    chosenLeft_.clear();
    chosenRight_.clear();
    SetTimes(rows);
    // A capture without reception times has no such axis: the rows go back to their numbers.
    if (axis_ == ChartAxis::ReceptionTime && !hasReceptionTimes_) {
        menu_->ShowAxis(ChartAxis::RecordNumber);
        QAbstractAxis* const before = HorizontalAxis(axis_);
        axis_ = ChartAxis::RecordNumber;
        before->setVisible(false);
        HorizontalAxis(axis_)->setVisible(true);
    }
    if (rows.entry != 0 || !rows.values.empty()) series_.push_back(MakeSeries(std::move(rows)));
    BuildLayout(std::move(layout));
    RebuildValueAxes();
    fullView_ = WholeView();
    view_ = fullView_;
    UpdateTitles();
    Redraw();
}

bool EntryChart::AddRows(ChartRows rows)
{
    if (series_.empty()) {
        SetRows(std::move(rows));
        return true;
    }
    const std::vector<int> charted = ChartedEntries();
    if (std::ranges::find(charted, rows.entry) != charted.end() || SeriesCount() >= kMostSeries) return false;
    ++rowsChanged_;
    rows.values.resize(static_cast<std::size_t>(rowCount_), std::numeric_limits<double>::quiet_NaN());
    series_.push_back(MakeSeries(std::move(rows)));
    FillSeriesValues(*series_.back());
    ShowSeriesChanged();
    return true;
}

void EntryChart::ShowSeriesChanged()
{
    // The value axes follow the series; the horizontal view stays as the user left it
    // unless it showed everything.
    RebuildValueAxes();
    const ViewRange before = view_;
    const bool showsEverything = view_ == fullView_;
    fullView_ = WholeView();
    view_ = showsEverything ? fullView_
                            : ViewRange{.xMin = before.xMin, .xMax = before.xMax, .yMin = fullView_.yMin, .yMax = fullView_.yMax};
    UpdateTitles();
    Redraw();
}

bool EntryChart::RemoveEntry(int entry)
{
    const auto found = std::ranges::find_if(series_, [entry](const auto& series) { return series->rows.entry == entry; });
    if (found == series_.end()) return false;
    ++rowsChanged_;
    DropSeries(static_cast<std::size_t>(found - series_.begin()));
    ShowSeriesChanged();
    return true;
}

void EntryChart::ExtendRows(std::vector<ChartRows> rows)
{
    if (rows.empty()) return;
    ++rowsChanged_;
    const bool showsEverything = view_ == fullView_;
    const double lastBefore = layout_.xs.empty() ? fullView_.xMax : layout_.xs.back();
    const bool showsLast = ShowsLastRow();
    SetTimes(rows.front());
    for (std::size_t k = 0; k < series_.size(); ++k) {
        if (k < rows.size()) series_[k]->rows.values = std::move(rows[k].values);
        // Every series has a value, or a gap, for every row.
        series_[k]->rows.values.resize(static_cast<std::size_t>(rowCount_), std::numeric_limits<double>::quiet_NaN());
    }
    BuildLayout();
    fullView_ = WholeView();
    if (showsEverything) {
        view_ = fullView_;
    } else if (showsLast && !layout_.xs.empty()) {
        const double moved = layout_.xs.back() - lastBefore;
        view_.xMin += moved;
        view_.xMax += moved;
    }
    UpdateTitles();
    Redraw();
}

bool EntryChart::ShowsLastRow() const
{
    const std::vector<double>& xs = layout_.xs;
    if (xs.empty()) return false;
    // The last row is on view when no other row is nearer to the view's right edge: a
    // view that ends a little before it (a zoom around the pointer) names it all the same.
    const double last = xs.back();
    const double before = xs.size() > 1 ? xs[xs.size() - 2] : last;
    const double edge = before < last ? before / 2.0 + last / 2.0 : last;
    return view_.xMin <= last && view_.xMax >= edge;
}

std::vector<int> EntryChart::ChartedEntries() const
{
    std::vector<int> entries;
    for (const auto& series : series_) entries.push_back(series->rows.entry);
    return entries;
}

int EntryChart::ChartedEntry() const { return series_.empty() ? 0 : series_.front()->rows.entry; }

double EntryChart::SeriesValue(int series, int row) const
{
    return series_.at(static_cast<std::size_t>(series))->rows.values.at(static_cast<std::size_t>(row - 1));
}

std::unique_ptr<EntryChart::Series> EntryChart::MakeSeries(ChartRows rows)
{
    auto series = std::make_unique<Series>();
    // The first slot no other series has: a series keeps its colour while others come and go.
    for (int slot = 0; slot < kMostSeries; ++slot) {
        if (std::ranges::none_of(series_, [slot](const auto& other) { return other->slot == slot; })) {
            series->slot = slot;
            break;
        }
    }
    rows.satelliteTimes = {};
    rows.receptionTimes = {};
    series->rows = std::move(rows);
    // A value between two gaps has no line to be part of: it shows as a dot.
    series->dots = new QScatterSeries;
    series->dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    series->dots->setMarkerSize(kDotSize);
    chart()->addSeries(series->dots);
    KeepOutOfLegend(series->dots);
    // The legend's entry: a series without points in the line's pen.
    series->legend = new QLineSeries;
    series->legend->setObjectName(QStringLiteral("LegendEntry"));
    chart()->addSeries(series->legend);
    ApplyPens(*series);
    return series;
}

void EntryChart::DropSeries(std::size_t k)
{
    Series& series = *series_.at(k);
    for (QXYSeries* drawn : series.Drawn()) {
        chart()->removeSeries(drawn);
        delete drawn;
    }
    chart()->removeSeries(series.legend);
    delete series.legend;
    series_.erase(series_.begin() + static_cast<std::ptrdiff_t>(k));
}

void EntryChart::BuildLayout(std::optional<AxisSamples> madeBefore)
{
    if (series_.size() == 1) {
        // Made with the one series' values: they are its ys.
        layout_ = madeBefore ? std::move(*madeBefore)
                             : LayoutAlong(axis_, series_.front()->rows.values, satelliteTimes_, receptionTimes_);
        series_.front()->ys = std::move(layout_.ys);
        layout_.ys = {};
        return;
    }
    const std::vector<double> none(static_cast<std::size_t>(rowCount_), 0.0);
    layout_ = LayoutAlong(axis_, none, satelliteTimes_, receptionTimes_);
    layout_.ys = {};
    for (const auto& series : series_) FillSeriesValues(*series);
}

void EntryChart::FillSeriesValues(Series& series) const
{
    const std::vector<double>& values = series.rows.values;
    series.ys.resize(layout_.rows.size());
    for (std::size_t k = 0; k < layout_.rows.size(); ++k) {
        const auto index = static_cast<std::size_t>(layout_.rows[k] - 1);
        series.ys[k] = index < values.size() ? values[index] : std::numeric_limits<double>::quiet_NaN();
    }
}

void EntryChart::RebuildValueAxes()
{
    std::vector<QString> units;
    for (const auto& series : series_) units.push_back(series->rows.unit);
    plan_ = PlanValueAxes(units, chosenLeft_, chosenRight_);
    if (plan_.units.empty()) {
        // An empty chart still has its value axis.
        plan_.units.push_back(QString());
        plan_.left = 0;
    }
    // Axes are kept and used again, never taken out of the chart: a removed axis would
    // leave its labels behind on the chart's face.
    for (QValueAxis* axis : leftAxes_) axis->setVisible(false);
    for (QValueAxis* axis : rightAxes_) axis->setVisible(false);
    const auto take = [this](std::vector<QValueAxis*>& pool, std::size_t& used, Qt::Alignment side) {
        if (used == pool.size()) {
            auto* axis = new QValueAxis;
            axis->setObjectName(QStringLiteral("ValueAxis"));
            chart()->addAxis(axis, side);
            pool.push_back(axis);
        }
        return pool[used++];
    };
    std::size_t leftUsed = 0, rightUsed = 0;
    scales_.clear();
    for (int u = 0; u < static_cast<int>(plan_.units.size()); ++u) {
        ValueScale scale;
        scale.unit = plan_.units[static_cast<std::size_t>(u)];
        scale.axis = u == plan_.right ? take(rightAxes_, rightUsed, Qt::AlignRight) : take(leftAxes_, leftUsed, Qt::AlignLeft);
        scale.axis->setVisible(u == plan_.left || u == plan_.right);
        // One grid: the left axis's.
        scale.axis->setGridLineVisible(u == plan_.left);
        scales_.push_back(scale);
    }
    for (std::size_t k = 0; k < series_.size(); ++k) {
        series_[k]->scale = plan_.unitOfSeries[k];
        AttachSeries(*series_[k]);
    }
    menu_->OfferValueAxes(plan_);
}

void EntryChart::AttachSeries(Series& series)
{
    for (QXYSeries* drawn : series.Drawn()) {
        for (QAbstractAxis* attached : drawn->attachedAxes()) drawn->detachAxis(attached);
        drawn->attachAxis(HorizontalAxis(axis_));
        drawn->attachAxis(scales_.at(static_cast<std::size_t>(series.scale)).axis);
    }
}

void EntryChart::ShowValueAxes(const QString& leftUnit, const QString& rightUnit)
{
    chosenLeft_ = leftUnit;
    chosenRight_ = rightUnit;
    const ViewRange before = view_;
    const bool showsEverything = view_ == fullView_;
    RebuildValueAxes();
    fullView_ = WholeView();
    view_ = showsEverything ? fullView_
                            : ViewRange{.xMin = before.xMin, .xMax = before.xMax, .yMin = fullView_.yMin, .yMax = fullView_.yMax};
    UpdateTitles();
    Redraw();
}

void EntryChart::SetAxis(ChartAxis axis)
{
    menu_->ShowAxis(axis);
    if (axis == axis_) return;
    QAbstractAxis* const before = HorizontalAxis(axis_);
    QAbstractAxis* const after = HorizontalAxis(axis);
    axis_ = axis;
    for (const auto& series : series_) {
        for (QXYSeries* drawn : series->Drawn()) {
            drawn->detachAxis(before);
            drawn->attachAxis(after);
        }
    }
    before->setVisible(false);
    after->setVisible(true);
    BuildLayout();
    fullView_ = WholeView();
    view_ = fullView_;
    UpdateTitles();
    Redraw();
}

void EntryChart::UpdateLegend()
{
    std::vector<ChartLegend::Entry> entries;
    for (const auto& series : series_) {
        const ValueScale& scale = scales_.at(static_cast<std::size_t>(series->scale));
        QStringList about;
        if (!series->rows.unit.isEmpty()) about << series->rows.unit;
        const bool onView = series->scale == plan_.left || series->scale == plan_.right;
        QString axis = series->scale == plan_.left ? QStringLiteral("left axis") : QStringLiteral("right axis");
        if (!onView) {
            // No axis on view gives its scale: the legend does.
            const auto [low, high] = ScaleRange(scale);
            const QString range = QStringLiteral("%1 \u2026 %2").arg(CompactNumber(low, locale_), CompactNumber(high, locale_));
            about << range;
            axis = QStringLiteral("no axis on view; from %1 at the bottom to %2 at the top").arg(
                CompactNumber(low, locale_), CompactNumber(high, locale_));
        }
        QString name = series->rows.label;
        if (!about.isEmpty()) name += QStringLiteral(" (%1)").arg(about.join(QStringLiteral(", ")));
        series->legend->setName(name);
        const QString unit = series->rows.unit.isEmpty() ? QStringLiteral("no unit") : series->rows.unit;
        entries.push_back({.name = name,
                           .toolTip = QStringLiteral("%1 in %2, %3\nClick to %4 it")
                                          .arg(series->rows.label, unit, axis,
                                               series->shown ? QStringLiteral("hide") : QStringLiteral("show")),
                           .pen = SeriesPen(series->slot, darkTheme_),
                           .shown = series->shown});
    }
    legend_->SetEntries(entries, chart()->legend()->labelColor());
    PlaceLegend();
}

void EntryChart::PlaceLegend()
{
    // Beside the plot where the chart is wide and the names are not, else below it, in as
    // many rows as the names need; the plot keeps clear of it.
    const bool any = !series_.empty();
    legend_->setVisible(any);
    const int top = rangeBox_->sizeHint().height();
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
    Series& chosen = *series_[static_cast<std::size_t>(series)];
    chosen.shown = shown;
    for (QXYSeries* drawn : chosen.Drawn()) drawn->setVisible(shown);
    UpdateLegend();
}

bool EntryChart::IsSeriesShown(int series) const
{
    return series >= 0 && series < SeriesCount() && series_[static_cast<std::size_t>(series)]->shown;
}

void EntryChart::UpdateTitles()
{
    QString title = AxisTitle(axis_);
    if (const int leftOut = RowsLeftOut(); leftOut > 0 && axis_ == ChartAxis::ReceptionTime)
        title = QStringLiteral("Reception time (UTC; %1 of %2 records without one left out)").arg(leftOut).arg(RowCount());
    HorizontalAxis(axis_)->setTitleText(title);
    for (std::size_t u = 0; u < scales_.size(); ++u) {
        QStringList labels;
        for (const auto& series : series_)
            if (series->scale == static_cast<int>(u)) labels << series->rows.label;
        scales_[u].axis->setTitleText(ValueAxisTitle(scales_[u].unit, scales_[u].exponent, labels));
    }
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
    } else if (layout_.xs.empty()) {
        whole.xMin = 0.0;
        whole.xMax = kLoneTimeMarginMs;
    } else {
        whole.xMin = layout_.xs.front();
        whole.xMax = layout_.xs.back();
        if (whole.xMin == whole.xMax) {
            whole.xMin -= kLoneTimeMarginMs;
            whole.xMax += kLoneTimeMarginMs;
        }
    }

    for (std::size_t u = 0; u < scales_.size(); ++u) {
        ValueScale& scale = scales_[u];
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -lowest;
        for (const auto& series : series_) {
            if (series->scale != static_cast<int>(u)) continue;
            for (double value : series->ys) {
                if (!std::isfinite(value)) continue;
                lowest = std::min(lowest, value);
                highest = std::max(highest, value);
            }
        }
        if (lowest > highest) {
            lowest = 0.0;
            highest = 1.0;
        } else if (lowest == highest) {
            const double margin = std::max(std::abs(lowest) * 0.1, 1.0);
            lowest -= margin;
            highest += margin;
        }
        scale.exponent = AxisExponent(lowest, highest);
        scale.power = std::pow(10.0, scale.exponent);
        // The value axis rounds the whole view to numbers that read well, in its own units.
        QValueAxis* axis = scale.axis;
        axis->setTickType(QValueAxis::TicksFixed);
        axis->setRange(lowest / scale.power, highest / scale.power);
        axis->applyNiceNumbers();
        scale.fullMin = axis->min() * scale.power;
        scale.fullMax = axis->max() * scale.power;
        scale.fullTicks = axis->tickCount();
    }
    const ValueScale& left = scales_.at(static_cast<std::size_t>(plan_.left));
    whole.yMin = left.fullMin;
    whole.yMax = left.fullMax;
    return whole;
}

void EntryChart::SetView(const ViewRange& view)
{
    ViewRange fitted = view;
    const double narrowest = axis_ == ChartAxis::RecordNumber ? kNarrowestRows : kNarrowestTimeMs;
    Fit(fitted.xMin, fitted.xMax, narrowest, fullView_.Width() * (1.0 + 2.0 * kViewMargin));
    const double smallest = std::max(std::abs(fitted.yMin) + std::abs(fitted.yMax), 1e-300) * 1e-9;
    Fit(fitted.yMin, fitted.yMax, smallest, fullView_.Height() * (1.0 + 2.0 * kViewMargin));
    view_ = KeptNear(fitted, fullView_, kViewMargin);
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
    for (const auto& series : series_) RedrawSeries(*series);
    DrawLimitLines();
    UpdateLegend();
    ShowRangeText();
    drawnColumns_ = static_cast<int>(std::ceil(chart()->plotArea().width()));
}

void EntryChart::RedrawSeries(Series& series)
{
    const SeriesSamples samples{.xs = layout_.xs, .ys = series.ys, .longestStep = layout_.longestStep};
    std::vector<QList<QPointF>> pieces = ReduceToPieces(samples, view_.xMin, view_.xMax, PixelColumns());
    // The axis counts in its power of ten.
    const ValueScale& scale = scales_.at(static_cast<std::size_t>(series.scale));
    if (scale.power != 1.0)
        for (QList<QPointF>& piece : pieces)
            for (QPointF& point : piece) point.setY(point.y() / scale.power);
    QList<QPointF> alone;
    std::erase_if(pieces, [&alone](const QList<QPointF>& piece) {
        if (piece.size() != 1) return false;
        alone.append(piece.front());
        return true;
    });
    series.dots->replace(alone);
    while (series.pieces.size() > pieces.size()) {
        QLineSeries* unused = series.pieces.back();
        series.pieces.pop_back();
        chart()->removeSeries(unused);
        delete unused;
    }
    const QPen pen = SeriesPen(series.slot, darkTheme_);
    while (series.pieces.size() < pieces.size()) {
        auto* piece = new QLineSeries;
        // Every piece belongs to the one series: one pen for all.
        piece->setPen(pen);
        chart()->addSeries(piece);
        piece->attachAxis(HorizontalAxis(axis_));
        piece->attachAxis(scale.axis);
        KeepOutOfLegend(piece);
        piece->setVisible(series.shown);
        series.pieces.push_back(piece);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) series.pieces[i]->replace(pieces[i]);
}

void EntryChart::DrawLimitLines()
{
    // The limits of the entry charted first, against its axis.
    std::vector<std::pair<LimitClass, double>> limits;
    const Series* first = series_.empty() ? nullptr : series_.front().get();
    if (first != nullptr)
        for (const LimitClass c : kOutsideClasses)
            if (const std::optional<double> limit = first->rows.limits.LimitOf(c)) limits.emplace_back(c, *limit);
    const ValueScale* scale = first != nullptr ? &scales_.at(static_cast<std::size_t>(first->scale)) : nullptr;
    const auto ends = [this, scale](double limit) {
        return QList<QPointF>{{view_.xMin, limit / scale->power}, {view_.xMax, limit / scale->power}};
    };
    // The same lines against the same axes move with the view: a series taken out of the
    // chart and put in again on every redraw would stir the legend.
    bool same = limitLines_.size() == limits.size();
    for (std::size_t i = 0; same && i < limits.size(); ++i) {
        const QList<QAbstractAxis*> axes = limitLines_[i]->attachedAxes();
        same = limitLines_[i]->objectName() == QStringLiteral("Limit_%1").arg(QLatin1String(LimitClassName(limits[i].first))) &&
               axes.contains(HorizontalAxis(axis_)) && axes.contains(scale->axis);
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
        line->attachAxis(HorizontalAxis(axis_));
        line->attachAxis(scale->axis);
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
    const bool whole = view_ == fullView_;
    for (ValueScale& scale : scales_) {
        const auto [low, high] = ScaleRange(scale);
        SetValueTicks(scale, low, high, whole);
    }
}

std::pair<double, double> EntryChart::ScaleRange(const ValueScale& scale) const
{
    const ValueScale& left = scales_.at(static_cast<std::size_t>(plan_.left));
    if (&scale == &left) return {view_.yMin, view_.yMax};
    // The same part of the scale's whole range as the view shows of the left one's.
    const double leftHeight = left.fullMax - left.fullMin;
    const double height = scale.fullMax - scale.fullMin;
    return {scale.fullMin + (view_.yMin - left.fullMin) / leftHeight * height,
            scale.fullMin + (view_.yMax - left.fullMin) / leftHeight * height};
}

void EntryChart::SetValueTicks(ValueScale& scale, double low, double high, bool whole)
{
    QValueAxis* axis = scale.axis;
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setRange(low / scale.power, high / scale.power);
    if (whole) {
        // The whole view keeps the ticks the axis chose for its nice numbers.
        axis->setTickCount(scale.fullTicks);
        axis->setLabelFormat(StepLabelFormat((axis->max() - axis->min()) / std::max(scale.fullTicks - 1, 1)));
        return;
    }
    // A zoomed range is arbitrary: its labels go on round numbers instead.
    const double step = NiceStep((high - low) / scale.power / kValueTicks);
    axis->setTickAnchor(0.0);
    axis->setTickInterval(step);
    axis->setLabelFormat(StepLabelFormat(step));
    axis->setTickType(QValueAxis::TicksDynamic);
}

void EntryChart::SetTimeTicks()
{
    for (const QString& label : timeAxis_->categoriesLabels()) timeAxis_->remove(label);
    timeAxis_->setRange(view_.xMin, view_.xMax);
    // A tick on the left edge still gets its label: the first category starts before it.
    timeAxis_->setStartValue(view_.xMin - 1.0);
    // As many labels as fit side by side: their width is at most that of a date and time.
    const QString sample = SatelliteTimeText(kSampleLabelTime, locale_);
    const double labelWidth = QFontMetrics(timeAxis_->labelsFont()).horizontalAdvance(sample) + kTimeLabelGap;
    const int fitting = std::max(static_cast<int>(PixelColumns() / labelWidth), 1);
    const TimeAxisTicks ticks = CalendarTicks(view_.xMin, view_.xMax, fitting);
    for (std::size_t k = 0; k < ticks.ticks.size(); ++k) {
        const QString label = TimeTickLabel(ticks, k, locale_);
        // Labels name their categories and must differ; a clock outside the calendar has none.
        if (!label.isEmpty() && !timeAxis_->categoriesLabels().contains(label)) timeAxis_->append(label, ticks.ticks[k]);
    }
}

void EntryChart::ShowRangeText()
{
    // The user's typing is left alone.
    if (rangeBox_->hasFocus() && rangeBox_->isModified()) return;
    rangeBox_->setText(RangeText(view_.xMin, view_.xMax, axis_ != ChartAxis::RecordNumber, locale_));
    rangeBox_->setModified(false);
}

bool EntryChart::SetRangeText(const QString& text)
{
    double from = 0.0, to = 0.0;
    const bool named = ParseRangeText(text, axis_ != ChartAxis::RecordNumber, locale_, &from, &to);
    if (named) SetView({.xMin = from, .xMax = to, .yMin = view_.yMin, .yMax = view_.yMax});
    rangeBox_->setModified(false);
    ShowRangeText();
    return named;
}

void EntryChart::PlaceRangeBox()
{
    const int width = rangeBox_->fontMetrics().horizontalAdvance(
                          RangeText(kSampleLabelTime * 1000.0, kSampleLabelTime * 1000.0, true, locale_)) +
                      16;
    rangeBox_->setGeometry(std::max(this->width() - width - 4, 0), 2, width, rangeBox_->sizeHint().height());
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
    return series_[static_cast<std::size_t>(series)]->pieces;
}

QScatterSeries* EntryChart::Dots(int series) const
{
    if (series < 0 || series >= SeriesCount()) return nullptr;
    return series_[static_cast<std::size_t>(series)]->dots;
}

QLineSeries* EntryChart::LegendEntry(int series) const
{
    if (series < 0 || series >= SeriesCount()) return nullptr;
    return series_[static_cast<std::size_t>(series)]->legend;
}

int EntryChart::SlotOf(int series) const { return series_.at(static_cast<std::size_t>(series))->slot; }

QValueAxis* EntryChart::ValueAxis() const { return scales_.at(static_cast<std::size_t>(plan_.left)).axis; }

QValueAxis* EntryChart::ValueAxisOf(int series) const
{
    return scales_.at(static_cast<std::size_t>(series_.at(static_cast<std::size_t>(series))->scale)).axis;
}

PlotMapping EntryChart::Mapping() const { return PlotMapping(view_, chart()->plotArea()); }

std::vector<int> EntryChart::RowsInView() const
{
    const auto first = std::lower_bound(layout_.xs.begin(), layout_.xs.end(), view_.xMin);
    const auto last = std::upper_bound(first, layout_.xs.end(), view_.xMax);
    std::vector<int> rows(layout_.rows.begin() + (first - layout_.xs.begin()),
                          layout_.rows.begin() + (last - layout_.xs.begin()));
    std::ranges::sort(rows);
    return rows;
}

int EntryChart::RowAt(QPoint viewPos) const
{
    const QPointF pos = ChartPos(viewPos);
    // The points on the plot's edges are drawn half outside it: a little room around.
    if (!chart()->plotArea().adjusted(-kNearPoint, -kNearPoint, kNearPoint, kNearPoint).contains(pos)) return 0;
    const std::optional<std::size_t> nearest = NearestX(layout_.xs, Mapping().ToData(pos).x());
    return nearest ? layout_.rows[*nearest] : 0;
}

QString EntryChart::ToolTipAt(QPoint viewPos) const
{
    const int row = RowAt(viewPos);
    if (row == 0 || series_.empty()) return {};
    const auto index = static_cast<std::size_t>(row - 1);
    QString time;
    if (axis_ == ChartAxis::ReceptionTime) {
        // Only rows with a reception time are drawn on its axis.
        time = QString::fromStdString(ReceptionTimeText(static_cast<std::uint64_t>(receptionTimes_[index])));
    } else {
        const std::int32_t seconds = index < satelliteTimes_.size() ? satelliteTimes_[index] : 0;
        time = SatelliteTimeText(static_cast<double>(seconds), locale_);
    }
    QString text = RecordHeading(row, time);
    if (series_.size() == 1) {
        const ChartRows& rows = series_.front()->rows;
        return text + QStringLiteral("  ") + ChartValueText(rows.entry, rows.values[index], rows.unit, locale_);
    }
    for (const auto& series : series_) {
        if (!series->shown) continue;
        const ChartRows& rows = series->rows;
        text += u'\n' + rows.label + QStringLiteral("  ") +
                ChartValueText(rows.entry, rows.values[index], rows.unit, locale_);
    }
    return text;
}

void EntryChart::CopyPicture() { QGuiApplication::clipboard()->setImage(Picture()); }

bool EntryChart::SavePictureAs()
{
    const QString label = series_.empty() ? QString() : series_.front()->rows.label;
    const QString path = chooseFile_(this, ProposedPicturePath(capturePath_, label));
    if (path.isEmpty()) return false;
    QString error;
    if (SavePicture(Picture(), path, &error)) {
        emit PictureSaved(path);
        return true;
    }
    QMessageBox::warning(this, QStringLiteral("Save chart as PNG"),
                         QStringLiteral("The chart could not be saved as %1: %2").arg(path, error));
    return false;
}

void EntryChart::ApplyPens(Series& series)
{
    const QPen pen = SeriesPen(series.slot, darkTheme_);
    for (QLineSeries* piece : series.pieces) piece->setPen(pen);
    series.dots->setPen(Qt::NoPen);
    series.dots->setBrush(pen.color());
    series.legend->setPen(pen);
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
    for (const auto& series : series_) ApplyPens(*series);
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
    PlaceRangeBox();
    PlaceLegend();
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
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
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
    // The wheel zooms time (with Ctrl too, as ever); with Ctrl and Shift it zooms the
    // values alone. Any other modifier leaves the wheel to the window.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool valuesOnly = held == (Qt::ControlModifier | Qt::ShiftModifier);
    if (!valuesOnly && held != Qt::NoModifier && held != Qt::ControlModifier) {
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
    const QRectF plotBefore = chart()->plotArea();
    SetView(ZoomedAround(view_, centre, valuesOnly ? 1.0 : factor, valuesOnly ? factor : 1.0));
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
