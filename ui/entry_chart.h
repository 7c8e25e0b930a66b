#pragma once

#include <QChartView>
#include <QList>
#include <QString>

#include <vector>

class QLineSeries;
class QValueAxis;

namespace qav1 {

// The chart of one chosen entry across all records (MSChart1): a grid of rows, one per
// record, holding the entry's stored double, each row labelled with its record number.
// Every row's value stays available here; the drawing reduces them to at most two points
// per pixel column so that large tables draw quickly. A value that is not a finite number
// is a gap in the line, not a zero.
class EntryChart : public QChartView {
    Q_OBJECT

public:
    explicit EntryChart(QWidget* parent = nullptr);

    // Replaces every row: row r (1..n) carries values[r - 1] and the label r.
    void SetRows(std::vector<double> values);

    int RowCount() const { return static_cast<int>(values_.size()); }
    double RowValue(int row) const { return values_.at(static_cast<std::size_t>(row - 1)); }
    QString RowLabel(int row) const { return QString::number(row); }

    // The drawn line: one series per piece between gaps, all in the same pen.
    const std::vector<QLineSeries*>& Pieces() const { return pieces_; }
    QValueAxis* RowAxis() const { return rowAxis_; }
    QValueAxis* ValueAxis() const { return valueAxis_; }

    // The row nearest to a point of the view, or 0 when there is none.
    int RowAt(QPoint viewPos) const;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void Redraw();
    void SetRanges();
    int PixelColumns() const;

    std::vector<double> values_;
    std::vector<QLineSeries*> pieces_;
    QValueAxis* rowAxis_;
    QValueAxis* valueAxis_;
};

}  // namespace qav1
