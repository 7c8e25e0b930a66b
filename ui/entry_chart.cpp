/*
 * Draws one entry across all records as a line chart. SetRows keeps every value, and Redraw turns
 * them into pieces sized to the plot's pixel columns. Each piece gets its own QLineSeries, all
 * fixed to the shared row and value axes. SetRanges sets both axes from the stored values. The
 * tooltip maps the mouse back to a row through the first series.
 */
#include "entry_chart.h"

#include "series_reduction.h"

#include <QChart>
#include <QHelpEvent>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qav1 {

namespace {

const QString kToolTip = QStringLiteral("graphical value");
constexpr int kRowTicks = 8;  // about this many record-number labels along the axis

// 1, 2 or 5 times a power of ten, at least `rough` and at least 1.
double NiceStep(double rough)
{
    // A step below one would put labels between whole records. For example, 3.4 gives 5, and 156.1
    // gives 200 (power 100, factor 2).
    if (rough <= 1.0) return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough) return factor * power;
    return 10.0 * power;
}

}  // namespace

EntryChart::EntryChart(QWidget* parent)
    : QChartView(parent), rowAxis_(new QValueAxis), valueAxis_(new QValueAxis)
{
    setObjectName(QStringLiteral("MSChart1"));
    setToolTip(kToolTip);
    QChart* plot = chart();
    plot->legend()->hide();
    plot->setMargins(QMargins(2, 2, 6, 2));
    plot->setBackgroundRoundness(0);
    plot->setAnimationOptions(QChart::NoAnimation);

    rowAxis_->setLabelFormat(QStringLiteral("%.0f"));
    rowAxis_->setTickType(QValueAxis::TicksDynamic);
    // With dynamic ticks anchored at 0, labels fall on multiples of the interval.
    rowAxis_->setTickAnchor(0.0);
    rowAxis_->setMinorTickCount(0);
    plot->addAxis(rowAxis_, Qt::AlignBottom);
    plot->addAxis(valueAxis_, Qt::AlignLeft);
    SetRanges();
}

void EntryChart::SetRows(std::vector<double> values)
{
    values_ = std::move(values);
    Redraw();
}

int EntryChart::PixelColumns() const
{
    const int plotWidth = static_cast<int>(chart()->plotArea().width());
    // Before layout the plot area can be empty, so the widget's width is used instead, never less
    // than one column.
    return std::max(plotWidth > 0 ? plotWidth : width(), 1);
}

void EntryChart::Redraw()
{
    const std::vector<QList<QPointF>> pieces = ReduceToPieces(values_, PixelColumns());
    SetRanges();
    // removeSeries hands the series back, so each surplus one is deleted here.
    while (pieces_.size() > pieces.size()) {
        QLineSeries* unused = pieces_.back();
        pieces_.pop_back();
        chart()->removeSeries(unused);
        delete unused;
    }
    while (pieces_.size() < pieces.size()) {
        auto* piece = new QLineSeries;
        // Every piece belongs to the one series of the chart: one colour for all.
        piece->setPen(QPen(QColor(0, 0, 160), 1));
        chart()->addSeries(piece);
        piece->attachAxis(rowAxis_);
        piece->attachAxis(valueAxis_);
        pieces_.push_back(piece);
    }
    // Existing series are reused; replace swaps all their points in one call.
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces_[i]->replace(pieces[i]);
}

void EntryChart::SetRanges()
{
    const int rows = RowCount();
    // Zero or one row still gives the nonempty range 1..2.
    const double lastRow = std::max(rows, 2);
    // Range and interval change together: never lay out the old interval over the new
    // range, which for a wide range would make a label for every row.
    rowAxis_->setTickType(QValueAxis::TicksFixed);
    rowAxis_->setRange(1.0, lastRow);
    // For 1000 rows: 999 / 8 = 124.9, so the interval is 200.
    rowAxis_->setTickInterval(NiceStep((lastRow - 1.0) / kRowTicks));
    rowAxis_->setTickType(QValueAxis::TicksDynamic);

    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (double value : values_) {
        if (!std::isfinite(value)) continue;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    // No finite value at all: a default 0..1 range.
    if (lowest > highest) {
        lowest = 0.0;
        highest = 1.0;
    } else if (lowest == highest) {
        // A flat line gets room around it: 50 gives 45..55, and 0 gives -1..1.
        const double margin = std::max(std::abs(lowest) * 0.1, 1.0);
        lowest -= margin;
        highest += margin;
    }
    valueAxis_->setRange(lowest, highest);
    valueAxis_->applyNiceNumbers();
}

int EntryChart::RowAt(QPoint viewPos) const
{
    // mapToValue needs a series to map through.
    if (values_.empty() || pieces_.empty()) return 0;
    const QPointF scenePos = mapToScene(viewPos);
    const QPointF chartPos = chart()->mapFromScene(scenePos);
    if (!chart()->plotArea().contains(chartPos)) return 0;
    // The x value is rounded to the nearest whole record number.
    const double row = std::round(chart()->mapToValue(chartPos, pieces_.front()).x());
    return row >= 1.0 && row <= RowCount() ? static_cast<int>(row) : 0;
}

bool EntryChart::viewportEvent(QEvent* event)
{
    // Over the plot the tooltip also names the record under the mouse and its full value.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const int row = RowAt(help->pos()); row > 0) {
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("%1\n#%2: %3")
                                   .arg(kToolTip, RowLabel(row))
                                   .arg(RowValue(row), 0, 'g', 17),
                               this);
            // Consuming the event keeps the base class from showing the plain tooltip over it.
            return true;
        }
    }
    return QChartView::viewportEvent(event);
}

}  // namespace qav1
