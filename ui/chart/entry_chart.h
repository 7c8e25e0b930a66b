#pragma once

#include "axis_samples.h"
#include "chart_picture.h"
#include "chart_view_range.h"
#include "entry_limits.h"
#include "render_locale.h"

#include <QChartView>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class QAbstractAxis;
class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QXYSeries;
class QRubberBand;
class QValueAxis;

namespace qav1 {

class ChartContextMenu;

// What the chart shows: one entry's stored double for every record.
struct ChartRows {
    int entry = 0;                             // its display class renders the values in the tooltip
    QString label;                             // the entry's label, trimmed: names the saved picture
    QString unit;                              // the entry's unit, trimmed
    std::vector<double> values;                // row r (1..n) is values[r - 1]
    std::vector<std::int32_t> satelliteTimes;  // row r's fcpu RTC seconds; missing ones count as 0
    EntryLimits limits;                        // drawn as lines across the chart; none by default
    // Row r's reception time in milliseconds since 1970 UTC; NaN (or missing) for none.
    std::vector<double> receptionTimes;
};

// The chart of one chosen entry across all records: a grid of rows, one per
// record, holding the entry's stored double, each row labelled with its record number.
// Every row's value stays available here; the drawing reduces the rows on view to at most
// two points per pixel column, so that large tables draw quickly and zooming in shows more
// detail. A value that is not a finite number is a gap in the line, not a zero.
//
// The horizontal axis counts record numbers or, chosen from the context menu, satellite
// time or, where any record has one, reception time; records without a reception time are
// left out of that axis, and the legend counts them. The mouse zooms and pans: Ctrl with
// the wheel zooms around the pointer (with Shift too, the vertical axis only), a left drag
// pans, a left drag with Ctrl zooms to the rectangle drawn, a double click shows
// everything again. The wheel alone is left to the window, which scrolls with it where it
// scrolls: it never zooms. Hovering near a point names its record, time and value;
// elsewhere the tooltip reads "graphical value".
//
// In a dark colour scheme the chart takes the dark theme and a lighter line.
class EntryChart : public QChartView {
    Q_OBJECT

public:
    explicit EntryChart(RenderLocale locale = {}, QWidget* parent = nullptr);

    // Replaces every row and shows all of them.
    void SetRows(ChartRows rows);

    // Replaces the rows with the same entry's rows grown by records that arrived, keeping
    // the view as the user left it: a view of every row goes on showing every row, a
    // zoomed view that shows the last row moves along by as much as the last row moved,
    // and any other view stays put.
    void ExtendRows(ChartRows rows);
    int ChartedEntry() const { return rows_.entry; }

    int RowCount() const { return static_cast<int>(rows_.values.size()); }
    double RowValue(int row) const { return rows_.values.at(static_cast<std::size_t>(row - 1)); }
    QString RowLabel(int row) const { return QString::number(row); }

    // The horizontal axis; a change shows every row along the new one.
    ChartAxis Axis() const { return axis_; }
    void SetAxis(ChartAxis axis);

    // The part of the data on view, and the view of every row.
    const ViewRange& View() const { return view_; }
    const ViewRange& FullView() const { return fullView_; }
    void SetView(const ViewRange& view);
    void ResetView() { SetView(fullView_); }

    // The rows in drawing order along the current axis.
    const AxisSamples& Samples() const { return samples_; }

    // Whether any row has a reception time: only then is that axis offered.
    bool HasReceptionTimes() const { return hasReceptionTimes_; }
    // The rows the current axis leaves out: those without a reception time on its axis.
    int RowsLeftOut() const { return RowCount() - static_cast<int>(samples_.rows.size()); }
    // The legend's one entry, shown while rows are left out; its name counts them.
    QLineSeries* LegendEntry() const { return legendEntry_; }

    // The drawn line: one series per piece between gaps, all in the same pen; the values
    // alone between two gaps are drawn as dots of that colour.
    const std::vector<QLineSeries*>& Pieces() const { return pieces_; }
    QScatterSeries* Dots() const { return dots_; }
    // The entry's limits, one dashed line each across the view in its class's colour, red
    // lines thicker than yellow ones; none when the entry has no limits.
    const std::vector<QLineSeries*>& LimitLines() const { return limitLines_; }
    QValueAxis* RowAxis() const { return rowAxis_; }
    QCategoryAxis* TimeAxis() const { return timeAxis_; }
    QValueAxis* ValueAxis() const { return valueAxis_; }
    ChartContextMenu* ContextMenu() const { return menu_; }

    // The record drawn nearest to a point of the view, or 0 when none is near it.
    int RowAt(QPoint viewPos) const;
    // The tooltip's text for a point of the view: the record near it, else "graphical value".
    QString ToolTipAt(QPoint viewPos) const;

    // The capture whose records are charted: names the saved picture.
    void SetCapturePath(const QString& path) { capturePath_ = path; }
    void SetPictureFileChooser(PictureFileChooser chooser) { chooseFile_ = std::move(chooser); }

    // Takes the theme and the line colour of the palette's scheme, light or dark; runs by
    // itself when the palette changes.
    void ApplyColourScheme();
    bool HasDarkTheme() const { return darkTheme_; }

    // The chart as it stands on screen.
    QImage Picture() { return grab().toImage(); }
    // "Copy chart": the picture onto the clipboard.
    void CopyPicture();
    // "Save chart as PNG…": asks for a file, proposing the capture's and the entry's name,
    // and writes the picture there; false when nothing was written.
    bool SavePictureAs();

protected:
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    enum class Gesture { None, Pan, RubberBand };

    void ConnectMenu();
    QColor LineColour() const;
    void BuildSamples();
    void UpdateLegend();
    // Hides the legend's marker of a series that is only part of the drawing.
    void KeepOutOfLegend(QXYSeries* series);
    ViewRange WholeView();
    void Redraw();
    void DrawLimitLines();
    void SetAxisRanges();
    void SetTimeTicks();
    void SetValueTicks();
    int PixelColumns() const;
    QPointF ChartPos(QPointF viewPos) const;
    QAbstractAxis* HorizontalAxis(ChartAxis axis) const;
    std::vector<QXYSeries*> DrawnSeries() const;
    PlotMapping Mapping() const;

    RenderLocale locale_;
    ChartRows rows_;
    ChartAxis axis_ = ChartAxis::RecordNumber;
    AxisSamples samples_;
    ViewRange fullView_;
    ViewRange view_;
    int fullViewTicks_ = 5;
    QString fullViewLabelFormat_;
    int drawnColumns_ = 0;
    bool darkTheme_ = false;

    std::vector<QLineSeries*> pieces_;
    std::vector<QLineSeries*> limitLines_;
    QValueAxis* rowAxis_;
    QCategoryAxis* timeAxis_;
    QValueAxis* valueAxis_;
    QScatterSeries* dots_;
    QLineSeries* legendEntry_;
    ChartContextMenu* menu_;
    bool hasReceptionTimes_ = false;

    QString capturePath_;
    PictureFileChooser chooseFile_ = ChoosePictureFileInDialog;

    Gesture gesture_ = Gesture::None;
    QPointF pressPos_;
    ViewRange pressView_;
    QRubberBand* rubberBand_;
};

}  // namespace qav1
