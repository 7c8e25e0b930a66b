#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPen>
#include <QString>
#include <QWidget>

#include <vector>

namespace qav1 {

// One entry of the chart's legend: a stroke in its series' pen and its name, whole. A
// click hides its series or shows it again: the entry is checked while its series shows.
class LegendItem : public QAbstractButton {
    Q_OBJECT

public:
    explicit LegendItem(QWidget* parent = nullptr);

    void SetPen(const QPen& pen);
    const QPen& Pen() const { return pen_; }
    // The colour of the name: the chart's own for its legend, which reads on its face.
    void SetTextColour(const QColor& colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPen pen_;
    QColor textColour_;
};

// The chart's legend: one item for each series, in their order, each with its whole name.
// Below the plot the items stand side by side and wrap into as many rows as they need;
// beside the plot (a wide chart) they stand one under another.
class ChartLegend : public QWidget {
    Q_OBJECT

public:
    struct Entry {
        QString name;     // the series's label, unit and, off the axes, range
        QString toolTip;  // what the entry stands for, in words
        QPen pen;
        bool shown = true;
    };

    explicit ChartLegend(QWidget* parent = nullptr);

    // Makes the items anew where their number changed, else updates them in place.
    void SetEntries(const std::vector<Entry>& entries, const QColor& textColour);

    int ItemCount() const { return static_cast<int>(items_.size()); }
    LegendItem* Item(int k) const { return items_.at(static_cast<std::size_t>(k)); }

    // The height the items take side by side, wrapped within width.
    int RowsHeight(int width) const;
    // The width of the widest item: the legend's width beside the plot.
    int ColumnWidth() const;
    // The height of the items one under another.
    int ColumnHeight() const;

    // Lays the items out in rows within the legend's width, or one under another.
    void SetBeside(bool beside);
    bool IsBeside() const { return beside_; }

signals:
    // The user clicked item k: its series is to be shown or hidden.
    void SeriesShown(int k, bool shown);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the items within width and gives the height they take.
    int Arrange(int width, bool place) const;

    std::vector<LegendItem*> items_;
    bool beside_ = false;
};

}  // namespace qav1
