#pragma once

#include "chart_model.h"
#include "chart_value_scales.h"
#include "value_axes.h"

#include <QChartView>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QAbstractAxis;
class QCategoryAxis;
class QLineEdit;
class QLineSeries;
class QScatterSeries;
class QXYSeries;
class QValueAxis;

namespace qav1 {

class ChartContextMenu;
class ChartInteraction;
class ChartLegend;

// The chart of up to kMostSeries entries across all records: one row per record, each
// series holding its entry's stored double, each row labelled with its record number.
// Every row's value stays available here; the drawing reduces the rows on view to at most
// two points per pixel column, so that large tables draw quickly and zooming in shows more
// detail. A value that is not a finite number is a gap in the line, not a zero.
//
// Every series has its own colour and dash pattern and a legend entry with its label and
// unit, which hides and shows it. Series of one unit share a value axis; two units are on view at once, one on each
// side, and with more the context menu chooses which; the legend gives the range of a
// series whose axis is not on view. Large and small magnitudes are labelled with a power
// of ten written once, in the axis's title, after the unit; the axes write numbers with the
// window's decimal separator.
//
// The horizontal axis counts record numbers or, chosen from the context menu, satellite
// time or, where any record has one, reception time; records without a reception time are
// left out of that axis, and its title counts them. The mouse zooms and pans: the wheel
// (alone or with Ctrl) zooms the horizontal axis around the pointer, with Ctrl and Shift
// the vertical axis only; a left drag pans, a left drag with Ctrl zooms to the rectangle
// drawn, a double click shows everything again; the view never strays further than a
// small margin from the data. Inside the plot the tooltip gives the values of every
// series at the record nearest the pointer; outside it, there is none. With the keyboard's
// focus it shows a mark along its edges.
//
// In a dark colour scheme the chart takes the dark theme and the series' lighter colours.
//
// The chart is in three parts: its data and the part of it on view (ChartModel, no
// widgets), what the user does to it (ChartInteraction) and, here, its drawing: the series,
// axes, limit lines and legend. The context menu's "Copy chart", "Save chart as PNG…" and
// "Export Span…" are commands of their own (ChartPictureCommand, SpanExportCommand).
class EntryChart : public QChartView {
    Q_OBJECT

public:
    explicit EntryChart(RenderLocale locale = {}, QWidget* parent = nullptr);
    ~EntryChart() override;

    // Replaces every series by this one entry's rows and shows all of them. Rows of entry
    // 0 without values chart nothing.
    void SetRows(ChartRows rows);
    // The same for rows so many that laying them out along the axis would hold up the
    // window: the layout is made on another thread while keepGoing lets the window answer.
    // False, and the chart stays as it was, when keepGoing answers false or other rows were
    // set meanwhile (those stay).
    bool SetRows(ChartRows rows, const std::function<bool()>& keepGoing);
    // Counts every change of the rows (set, added, taken away, extended): rows gathered
    // meanwhile are stale.
    std::uint64_t RowsChanged() const { return model_.RowsChanged(); }

    // Adds the entry's rows as another series, drawn over the same records; the view keeps
    // its horizontal range. False, and nothing changes, when the entry is charted already
    // or kMostSeries are.
    bool AddRows(ChartRows rows);
    // Takes the entry's series away; false when it is not charted.
    bool RemoveEntry(int entry);

    // Replaces the rows of every charted entry (in the order of ChartedEntries) with the
    // same entries' rows grown by records that arrived, keeping the view as the user left
    // it: a view of every row goes on showing every row, a zoomed view that shows the last
    // row (ShowsLastRow), whatever made it, moves along by as much as the last row moved,
    // and any other view stays put.
    void ExtendRows(std::vector<ChartRows> rows);

    // Whether the view shows the last row along the axis: the view's right edge is nearer
    // to it than to any other row. Such a view moves along as rows arrive (ExtendRows).
    bool ShowsLastRow() const { return model_.ShowsLastRow(); }

    // The charted entries, first the one charted first; 0 for none.
    std::vector<int> ChartedEntries() const { return model_.ChartedEntries(); }
    int ChartedEntry() const;
    int SeriesCount() const { return model_.SeriesCount(); }

    int RowCount() const { return model_.RowCount(); }
    // Row r's value in the first series.
    double RowValue(int row) const { return SeriesValue(0, row); }
    double SeriesValue(int series, int row) const { return model_.SeriesValue(series, row); }
    QString RowLabel(int row) const { return QString::number(row); }

    // The horizontal range on view as text: two times, or two record numbers, joined by
    // " – " (RangeText). Typing another range and Enter shows it; a text that names no
    // range leaves the view as it is and the box shows the range on view again.
    QLineEdit* RangeBox() const;
    bool SetRangeText(const QString& text);

    // The horizontal axis; a change shows every row along the new one.
    ChartAxis Axis() const { return model_.Axis(); }
    void SetAxis(ChartAxis axis);

    // The part of the data on view, and the view of every row. The vertical range is the
    // left value axis's; the other axes show the same part of their own whole range.
    const ViewRange& View() const { return model_.View(); }
    const ViewRange& FullView() const { return model_.FullView(); }
    void SetView(const ViewRange& view);
    void ResetView() { SetView(model_.FullView()); }

    // Whether any row has a reception time: only then is that axis offered.
    bool HasReceptionTimes() const { return model_.HasReceptionTimes(); }
    // The rows the current axis leaves out: those without a reception time on its axis.
    int RowsLeftOut() const { return model_.RowsLeftOut(); }
    // The records along the current axis in drawing order: their x (xs) and number (rows);
    // the values are the series' own (ys is empty).
    const AxisSamples& Samples() const { return model_.Samples(); }

    // The records of the span on view, in file order: those drawn inside the horizontal
    // range of the view, its edges included. A drag with Ctrl, the wheel and the typed
    // range all choose the span, as they choose the view.
    std::vector<int> RowsInView() const { return model_.RowsInView(); }
    // The data, the view and the rows in it, as the commands read them.
    const ChartModel& Model() const { return model_; }

    // Series k's drawing: one line series per piece between gaps, all in its pen; its values
    // alone between two gaps are dots of its colour; its legend entry, a line without
    // points named "<label> (<unit>)". Without an argument, the first series'.
    const std::vector<QLineSeries*>& Pieces(int series = 0) const;
    QScatterSeries* Dots(int series = 0) const;
    QLineSeries* LegendEntry(int series = 0) const;
    // The style slot of series k (StyleOfSlot): kept while the series is charted.
    int SlotOf(int series) const;

    // The first series' limits, one dashed line each across the view in its class's
    // colour, red lines thicker than yellow ones; none when that entry has no limits.
    const std::vector<QLineSeries*>& LimitLines() const { return limitLines_; }
    QValueAxis* RowAxis() const { return rowAxis_; }
    QCategoryAxis* TimeAxis() const { return timeAxis_; }
    // The value axis on view on the left, and the one series k is drawn against.
    QValueAxis* ValueAxis() const;
    QValueAxis* ValueAxisOf(int series) const;
    // Which units have an axis and which are on view.
    const ValueAxesPlan& AxesPlan() const { return valueScales_.Plan(); }
    // Puts the axes of these units on view on the left and the right.
    void ShowValueAxes(const QString& leftUnit, const QString& rightUnit);
    ChartContextMenu* ContextMenu() const { return menu_; }

    // The legend: one entry a series, each with its whole name and a tooltip, in rows below
    // the plot or, on a wide chart, beside it; a click on an entry hides or shows its series.
    ChartLegend* Legend() const { return legend_; }
    void ShowSeries(int series, bool shown);
    bool IsSeriesShown(int series) const;

    // The record nearest the pointer along the horizontal axis while the pointer is over
    // the plot (or within a few pixels of it), else 0.
    int RowAt(QPoint viewPos) const;
    // The tooltip's text for a point of the view: the record at RowAt and the value of
    // every series there, or nothing.
    QString ToolTipAt(QPoint viewPos) const;

    // The capture whose records are charted: names the saved picture and the exported span.
    void SetCapturePath(const QString& path) { capturePath_ = path; }
    const QString& CapturePath() const { return capturePath_; }

    // Takes the theme and the series' colours of the palette's scheme, light or dark; runs
    // by itself when the palette changes.
    void ApplyColourScheme();
    bool HasDarkTheme() const { return darkTheme_; }

    // The chart as it stands on screen, with its axis titles and legend.
    QImage Picture() { return grab().toImage(); }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class ChartInteraction;
    struct SeriesDrawing;

    // SetRows, with the layout made beforehand when there is one.
    void InstallRows(ChartRows rows, std::optional<AxisSamples> layout);
    // Offers the axes the rows have, and leaves the reception time axis where they have none.
    void TimesChanged();
    // The drawing of the series added last.
    void AddDrawing();
    void DropSeries(std::size_t k);
    void RebuildValueAxes();
    // A series was added or taken away, or the units on view changed: axes, view, titles
    // and the drawing follow; the horizontal view stays unless it showed everything.
    void ShowSeriesChanged();
    void AttachSeries(std::size_t k);
    void UpdateLegend();
    // Places the legend below or beside the plot and keeps the plot clear of it.
    void PlaceLegend();
    void UpdateTitles();
    void ApplyPens(std::size_t k);
    // Hides the legend's marker of a series that is only part of the drawing.
    void KeepOutOfLegend(QXYSeries* series);
    // The whole view: every row along the axis, and the left axis's whole range, each value
    // axis rounded to numbers that read well.
    ViewRange WholeView();
    void Redraw();
    void RedrawSeries(std::size_t k);
    void DrawLimitLines();
    void SetAxisRanges();
    void SetTimeTicks();
    int PixelColumns() const;
    QPointF ChartPos(QPointF viewPos) const;
    QAbstractAxis* HorizontalAxis(ChartAxis axis) const;
    PlotMapping Mapping() const;

    RenderLocale locale_;
    ChartModel model_;
    std::vector<SeriesDrawing> drawings_;  // one a series of the model, in its order
    int drawnColumns_ = 0;
    bool darkTheme_ = false;

    std::vector<QLineSeries*> limitLines_;
    QValueAxis* rowAxis_;
    QCategoryAxis* timeAxis_;
    ChartValueScales valueScales_;
    ChartContextMenu* menu_;
    ChartInteraction* interaction_;
    ChartLegend* legend_;

    QString capturePath_;
};

}  // namespace qav1
