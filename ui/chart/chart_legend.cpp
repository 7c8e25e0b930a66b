/*
 * Draws the chart's legend as a set of checkable buttons, one per series. ChartLegend keeps items_
 * in series order, and SetEntries deletes or creates buttons to match the entries and then
 * refreshes each one; a click is reported as SeriesShown with the item's index. Arrange lays the
 * items out either wrapped into rows or one per row. It places them on resize, on new entries and
 * on SetBeside, and without placing it measures the height a given width needs.
 */
#include "chart_legend.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace qav1 {
namespace {

constexpr int kStroke = 24;   // pixels of the series's pen before the name
constexpr int kGap = 6;       // between the stroke and the name
constexpr int kPadding = 3;   // around an item
constexpr int kSpacing = 12;  // between two items in a row

}  // namespace

LegendItem::LegendItem(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    // Checked means the series shows, which is where every new item starts.
    setChecked(true);
    // The chart keeps the focus: the legend is for the mouse.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void LegendItem::SetPen(const QPen& pen)
{
    pen_ = pen;
    update();
}

void LegendItem::SetTextColour(const QColor& colour)
{
    textColour_ = colour;
    update();
}

QSize LegendItem::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: a name 60 pixels wide gives 3 + 24 + 6 + 60 + 3 = 96 pixels.
    return {kPadding + kStroke + kGap + metrics.horizontalAdvance(text()) + kPadding, metrics.height() + 2 * kPadding};
}

void LegendItem::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int middle = height() / 2;
    // A hidden series's stroke is left out: only its name stays, struck through.
    if (isChecked()) {
        QPen stroke = pen_;
        // The stroke is at least 2 pixels wide, so a hairline pen still shows.
        stroke.setWidthF(std::max(2.0, pen_.widthF()));
        painter.setPen(stroke);
        painter.drawLine(kPadding, middle, kPadding + kStroke, middle);
    }
    QFont font = this->font();
    font.setStrikeOut(!isChecked());
    painter.setFont(font);
    // Without a colour set, the name takes the palette's window text colour.
    painter.setPen(textColour_.isValid() ? textColour_ : palette().color(QPalette::WindowText));
    // The name starts after the stroke and gap even when the stroke is left out, so names stay
    // aligned.
    const QRect name(kPadding + kStroke + kGap, 0, width() - kPadding - kStroke - kGap, height());
    painter.drawText(name, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), text());
}

ChartLegend::ChartLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChartLegend"));
    // The chart's face shows through.
    setAttribute(Qt::WA_TranslucentBackground);
}

void ChartLegend::SetEntries(const std::vector<Entry>& entries, const QColor& textColour)
{
    // Extra items are deleted from the end only, so each remaining item keeps its index and the k
    // captured in its click connection stays right.
    while (items_.size() > entries.size()) {
        delete items_.back();
        items_.pop_back();
    }
    while (items_.size() < entries.size()) {
        auto* item = new LegendItem(this);
        item->setObjectName(QStringLiteral("LegendItem"));
        const int k = static_cast<int>(items_.size());
        connect(item, &QAbstractButton::clicked, this, [this, k](bool checked) { emit SeriesShown(k, checked); });
        item->show();
        items_.push_back(item);
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        LegendItem& item = *items_[k];
        item.setText(entries[k].name);
        item.setToolTip(entries[k].toolTip);
        item.setAccessibleName(entries[k].name);
        item.SetPen(entries[k].pen);
        item.SetTextColour(textColour);
        // setChecked does not emit clicked, so refreshing the items reports no SeriesShown.
        item.setChecked(entries[k].shown);
    }
    Arrange(width(), true);
}

int ChartLegend::ColumnWidth() const
{
    int widest = 0;
    for (const LegendItem* item : items_) widest = std::max(widest, item->sizeHint().width());
    return widest;
}

int ChartLegend::ColumnHeight() const
{
    int height = 0;
    for (const LegendItem* item : items_) height += item->sizeHint().height();
    return height;
}

int ChartLegend::RowsHeight(int width) const { return Arrange(width, false); }

void ChartLegend::SetBeside(bool beside)
{
    beside_ = beside;
    Arrange(width(), true);
}

void ChartLegend::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange(width(), true);
}

int ChartLegend::Arrange(int width, bool place) const
{
    int x = 0, y = 0, rowHeight = 0;
    for (LegendItem* item : items_) {
        const QSize size = item->sizeHint();
        // Beside the plot every item starts a new row; otherwise a row breaks before an item that
        // would pass width, unless that item is first in its row.
        if (beside_ || (x > 0 && x + size.width() > width)) {
            // A new row; an item wider than the whole legend takes a row of its own.
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        // An item is clipped to the legend's width, with at least 1 pixel of width.
        if (place) item->setGeometry(x, y, std::min(size.width(), std::max(width, 1)), size.height());
        x += size.width() + kSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // Example: with items 100 and 80 pixels wide in a width of 150, the second would start at 112
    // and end at 192, so it wraps; the height is the two rows' heights summed.
    return y + rowHeight;
}

}  // namespace qav1
