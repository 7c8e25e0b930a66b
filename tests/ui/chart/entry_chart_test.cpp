// The entry chart: its rows as PlotEntry fills them, gaps, and the reduced drawing.
#include "entry_chart.h"

#include "chart_context_menu.h"
#include "chart_legend.h"
#include "entry_limits.h"
#include "main_window.h"
#include "renderings.h"

#include "test_locales.h"
#include "window_fixtures.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QContextMenuEvent>
#include <QTimer>
#include <QHelpEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

using namespace qav1;
using qav1::testsupport::FixedLocale;

Q_DECLARE_METATYPE(qav1::ChartAxis)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QList<QPointF> Points(const EntryChart& chart, std::size_t piece) { return chart.Pieces().at(piece)->points(); }

constexpr std::int32_t kT0 = 1292769192;  // 19.12.2010 14:33:12 UTC

double Ms(std::int32_t seconds) { return double(seconds) * 1000.0; }

// Where the chart draws a point of its data, in the coordinates of its view.
QPoint ViewPosOf(const EntryChart& chart, QPointF data)
{
    const QPointF inChart = chart.chart()->mapToPosition(data, chart.Dots());
    return chart.mapFromScene(chart.chart()->mapToScene(inChart));
}

QString ToolTipShownAt(EntryChart& chart, QPoint viewPos)
{
    QHelpEvent help(QEvent::ToolTip, viewPos, chart.viewport()->mapToGlobal(viewPos));
    QCoreApplication::sendEvent(chart.viewport(), &help);
    return QToolTip::text();
}

}  // namespace

class EntryChartTest : public testsupport::WindowTest {
    Q_OBJECT

private:
    // Records 1..n with value `entry` set from values; other entries stay zero.
    void AddRecords(int entry, std::initializer_list<double> values)
    {
        for (double value : values) records_.NextSlot()->values[std::size_t(entry)] = value;
    }

    // Records with entry 38 and the satellite time given, after those already there.
    void AddTimedRecords(std::initializer_list<std::pair<std::int32_t, double>> rows)
    {
        for (auto [seconds, value] : rows) {
            TelemetryRecord* record = records_.NextSlot();
            record->fcpuRtcSeconds = seconds;
            record->values[38] = value;
        }
    }

    EntryChart& ShownChart()
    {
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) qFatal("the window is not shown");
        QCoreApplication::processEvents();
        return *window_->Chart();
    }

    // Heard: record 1 last, record 3 first, record 4 a second after it; records 2 and 5
    // came without a timestamp frame. 1683099536077 ms is 2023-05-03T07:38:56.077Z. Entry
    // 38 holds 1, 2, 3, 4, 5.
    static constexpr std::uint64_t kHeard = 1683099536077;
    void AddRecordsHeardOutOfOrder()
    {
        const std::optional<std::uint64_t> heard[] = {kHeard + 2000, std::nullopt, kHeard, kHeard + 1000, std::nullopt};
        for (int r = 0; r < 5; ++r) {
            TelemetryRecord* record = records_.NextSlot();
            record->fcpuRtcSeconds = kT0 + r;
            record->values[38] = r + 1.0;
            SetReceptionTime(*record, heard[r]);
        }
    }

    // The entries the chart's legend shows; the chart's own legend is never on view.
    static int ShownLegendMarkers(const EntryChart& chart)
    {
        QCoreApplication::processEvents();
        if (chart.chart()->legend()->isVisible()) return -1;
        int shown = 0;
        for (int k = 0; k < chart.Legend()->ItemCount(); ++k) shown += chart.Legend()->Item(k)->isVisible() ? 1 : 0;
        return shown;
    }

private slots:
    void init() { NewWindow(); }
    void cleanup() { EndWindow(); }

    void plotEntryChartsTheStoredDoublesOfRecordsOneToCount()
    {
        // Entry 27 is a Count entry: the box rounds, the chart does not.
        AddRecords(27, {12.5, 40.6, -0.5, 1e-9});
        window_->PlotEntry(27);
        const EntryChart& chart = *window_->Chart();
        QCOMPARE(chart.RowCount(), 4);
        QCOMPARE(chart.RowValue(1), 12.5);
        QCOMPARE(chart.RowValue(2), 40.6);
        QCOMPARE(chart.RowValue(3), -0.5);
        QCOMPARE(chart.RowValue(4), 1e-9);
        QCOMPARE(chart.RowLabel(1), QStringLiteral("1"));
        QCOMPARE(chart.RowLabel(4), QStringLiteral("4"));
        QCOMPARE(Points(chart, 0),
                 (QList<QPointF>{{1, 12.5}, {2, 40.6}, {3, -0.5}, {4, 1e-9}}));
        window_->ShowRecord(1);
        QCOMPARE(window_->ValueText(27), QStringLiteral("12"));
    }

    void plotEntryStopsAtTheRecordCount()
    {
        AddRecords(38, {1.0, 2.0, 3.0});
        records_.Reset();
        *records_.NextSlot() = TelemetryRecord{};
        records_.Slot(1).values[38] = 5.0;
        window_->PlotEntry(38);
        QCOMPARE(window_->Chart()->RowCount(), 1);
        QCOMPARE(window_->Chart()->RowValue(1), 5.0);
    }

    void flagsAreChartedAsZeroOrOne()
    {
        AddRecords(80, {1.0, 0.0, 1.0});
        window_->PlotEntry(80);
        QCOMPARE(Points(*window_->Chart(), 0), (QList<QPointF>{{1, 1.0}, {2, 0.0}, {3, 1.0}}));
    }

    void aValueThatIsNoNumberIsAGapNotAZero()
    {
        AddRecords(34, {-90.0, -85.5, kNaN, -70.0, -72.25});
        window_->PlotEntry(34);
        const EntryChart& chart = *window_->Chart();
        QCOMPARE(chart.RowCount(), 5);
        QVERIFY(std::isnan(chart.RowValue(3)));
        QCOMPARE(chart.Pieces().size(), std::size_t(2));
        QCOMPARE(Points(chart, 0), (QList<QPointF>{{1, -90.0}, {2, -85.5}}));
        QCOMPARE(Points(chart, 1), (QList<QPointF>{{4, -70.0}, {5, -72.25}}));
        // The scale covers the values, not a zero in place of the gap.
        QVERIFY(chart.ValueAxis()->max() < 0.0);
        QVERIFY(chart.ValueAxis()->min() <= -90.0);
    }

    void everyPieceIsDrawnInTheSameColour()
    {
        AddRecords(34, {1.0, 1.5, kNaN, 2.0, 2.5, kNaN, 3.0, 3.5});
        window_->PlotEntry(34);
        const auto& pieces = window_->Chart()->Pieces();
        QCOMPARE(pieces.size(), std::size_t(3));
        for (const QLineSeries* piece : pieces) QCOMPARE(piece->pen(), pieces.front()->pen());
        QCOMPARE(window_->Chart()->Dots()->brush().color(), pieces.front()->pen().color());
    }

    void aValueBetweenTwoGapsIsADot()
    {
        AddRecords(34, {1.0, kNaN, 2.0, kNaN, 3.0, 4.0});
        window_->PlotEntry(34);
        const EntryChart& chart = *window_->Chart();
        QCOMPARE(chart.Pieces().size(), std::size_t(1));
        QCOMPARE(Points(chart, 0), (QList<QPointF>{{5, 3.0}, {6, 4.0}}));
        QCOMPARE(chart.Dots()->points(), (QList<QPointF>{{1, 1.0}, {3, 2.0}}));
        QVERIFY(chart.Dots()->isVisible());
    }

    void entriesBelowFourAreNeverCharted()
    {
        AddRecords(38, {7.0, 8.0});
        window_->PlotEntry(38);
        for (int entry : {3, 2, 1, 0, -1}) {
            window_->PlotEntry(entry);
            QCOMPARE(window_->Chart()->RowCount(), 2);
            QCOMPARE(window_->Chart()->RowValue(2), 8.0);
        }
    }

    void replottingWithFewerRowsDropsTheRest()
    {
        AddRecords(34, {1.0, kNaN, 2.0, kNaN, 3.0});
        window_->PlotEntry(34);
        records_.Reset();
        window_->PlotEntry(34);
        QCOMPARE(window_->Chart()->RowCount(), 0);
        QVERIFY(window_->Chart()->Pieces().empty());
        QCOMPARE(window_->Chart()->Dots()->count(), 0);
    }

    void rowAxisRunsOverTheRecordNumbers()
    {
        AddRecords(38, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0});
        window_->PlotEntry(38);
        const QValueAxis* rows = window_->Chart()->RowAxis();
        QCOMPARE(rows->min(), 1.0);
        QCOMPARE(rows->max(), 12.0);
        QCOMPARE(rows->labelFormat(), QStringLiteral("%.0f"));
        QCOMPARE(rows->tickInterval(), 2.0);
    }

    void manyRowsStayAvailableWhileTheDrawingIsReduced()
    {
        // Shown, so that the axes lay out their labels as the rows change.
        EntryChart chart(FixedLocale());
        chart.resize(769, 273);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        constexpr int kRows = 100000;
        std::vector<double> values(kRows);
        for (int r = 1; r <= kRows; ++r) values[std::size_t(r - 1)] = std::sin(r / 500.0) * 10.0 + r % 7;
        values[49999] = 1000.0;  // a single spike must survive the reduction
        ChartRows rows;
        rows.values = values;
        chart.SetRows(std::move(rows));
        QCOMPARE(chart.RowCount(), kRows);
        QCOMPARE(chart.RowValue(kRows), values.back());
        QCOMPARE(chart.RowValue(50000), 1000.0);
        qsizetype drawn = 0;
        bool spikeDrawn = false;
        // The spike's column starts at most one column's width of rows before it.
        const double columnRows = kRows / chart.chart()->plotArea().width();
        for (const QLineSeries* piece : chart.Pieces()) {
            drawn += piece->count();
            for (const QPointF& point : piece->points())
                spikeDrawn |= point.y() == 1000.0 && point.x() <= 50000 && point.x() > 50000 - columnRows - 1;
        }
        QVERIFY(drawn <= 2 * 769);
        QVERIFY(drawn > 769);
        QVERIFY(spikeDrawn);
        QCOMPARE(chart.RowAxis()->tickInterval(), 20000.0);
    }

    // A dense series is a band without gaps: every pixel column of the plot is drawn
    // over the middle of the values' range.
    void aDenseSeriesIsABandWithoutHairlines_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("the window's chart") << 769;
        QTest::newRow("narrower") << 640;
        QTest::newRow("wider, odd") << 1003;
    }

    void aDenseSeriesIsABandWithoutHairlines()
    {
        QFETCH(int, width);
        EntryChart chart(FixedLocale());
        chart.resize(width, 273);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        ChartRows rows;
        rows.values.resize(110657);
        for (std::size_t i = 0; i < rows.values.size(); ++i) rows.values[i] = double((i * 7919) % 1009);
        chart.SetRows(std::move(rows));
        QCoreApplication::processEvents();
        const QImage picture = chart.Picture();
        const QRect plot = chart.mapFromScene(chart.chart()->mapToScene(chart.chart()->plotArea())).boundingRect();
        const QPoint low = ViewPosOf(chart, QPointF(1, 400));
        const QPoint high = ViewPosOf(chart, QPointF(1, 600));
        QStringList gaps;
        for (int x = plot.left() + 2; x < plot.right() - 2; ++x) {
            // Two rows, so that a grid line on one of them cannot hide a gap.
            const auto drawn = [&](int y) { return qGray(picture.pixel(x, y)) < 128; };
            if (!drawn(low.y()) && !drawn(high.y())) gaps << QString::number(x);
        }
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join(u' ')));
    }

    void theChartStartsOverRecordNumbers()
    {
        const EntryChart& chart = *window_->Chart();
        QCOMPARE(chart.Axis(), ChartAxis::RecordNumber);
        QVERIFY(chart.RowAxis()->isVisible());
        QVERIFY(!chart.TimeAxis()->isVisible());
        QVERIFY(chart.toolTip().isEmpty());
        QCOMPARE(chart.RowAxis()->titleText(), QStringLiteral("Record number"));
        QVERIFY(chart.ContextMenu()->RecordNumberAxis()->isChecked());
        QVERIFY(!chart.ContextMenu()->SatelliteTimeAxis()->isChecked());
    }

    void theContextMenuOffersTheCommands()
    {
        EntryChart& chart = ShownChart();
        QStringList texts;
        for (const QAction* action : chart.ContextMenu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, (QStringList{"&Record number axis", "&Satellite time axis", "Rec&eption time axis", "&Left axis",
                                     "Ri&ght axis", "-", "Reset &zoom", "-", "&Copy chart",
                                     QStringLiteral("Sa&ve chart as PNG\u2026"), "-",
                                     QStringLiteral("E&xport Span\u2026")}));
        // One series: no choice of value axes either.
        QVERIFY(!chart.ContextMenu()->LeftAxisMenu()->menuAction()->isVisible());
        QVERIFY(!chart.ContextMenu()->RightAxisMenu()->menuAction()->isVisible());
        // No record has a reception time: that axis is not on offer.
        QVERIFY(!chart.ContextMenu()->ReceptionTimeAxis()->isVisible());
        // A right click opens it where the mouse is.
        QWidget* shown = nullptr;
        QTimer::singleShot(0, [&] {
            shown = QApplication::activePopupWidget();
            if (shown) shown->close();
        });
        const QPoint at(100, 80);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, chart.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(chart.viewport(), &click);
        QCOMPARE(shown, static_cast<QWidget*>(chart.ContextMenu()));
    }

    void theTimeAxisDrawsInTimeOrderWithGapsBetweenPasses()
    {
        // Record 3's clock is behind record 2's; ten minutes and one second of silence
        // after record 4; exactly ten minutes between records 6 and 7.
        AddTimedRecords({{kT0, 1.0}, {kT0 + 20, 2.0}, {kT0 + 10, 3.0}, {kT0 + 30, 4.0}, {kT0 + 631, 5.0},
                         {kT0 + 651, 6.0}, {kT0 + 1251, 7.0}});
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(38);
        chart.ContextMenu()->SatelliteTimeAxis()->trigger();

        QCOMPARE(chart.Axis(), ChartAxis::SatelliteTime);
        QVERIFY(chart.ContextMenu()->SatelliteTimeAxis()->isChecked());
        QVERIFY(!chart.ContextMenu()->RecordNumberAxis()->isChecked());
        QCOMPARE(chart.Pieces().size(), std::size_t(2));
        QCOMPARE(Points(chart, 0), (QList<QPointF>{{Ms(kT0), 1.0}, {Ms(kT0 + 10), 3.0}, {Ms(kT0 + 20), 2.0},
                                                   {Ms(kT0 + 30), 4.0}}));
        QCOMPARE(Points(chart, 1), (QList<QPointF>{{Ms(kT0 + 631), 5.0}, {Ms(kT0 + 651), 6.0}, {Ms(kT0 + 1251), 7.0}}));
        for (QLineSeries* piece : chart.Pieces()) QVERIFY(piece->attachedAxes().contains(chart.TimeAxis()));
        // The rows keep file order; only the drawing follows the clock.
        QCOMPARE(chart.RowValue(2), 2.0);
        QCOMPARE(chart.RowValue(3), 3.0);

        QVERIFY(chart.TimeAxis()->isVisible());
        QVERIFY(!chart.RowAxis()->isVisible());
        QCOMPARE(chart.TimeAxis()->min(), Ms(kT0));
        QCOMPARE(chart.TimeAxis()->max(), Ms(kT0 + 1251));
        // Labels on round minutes, in UTC and the window's formats: the first with its date.
        const QStringList labels = chart.TimeAxis()->categoriesLabels();
        QVERIFY(labels.size() >= 2);
        // Later labels of the same day give the time alone.
        QVERIFY(!labels.back().contains(u'.'));
        QVERIFY(labels.front().startsWith(QStringLiteral("19.12.2010 14:")));
        for (const QString& label : labels) {
            const double at = chart.TimeAxis()->endValue(label);
            QCOMPARE(label.right(5), QDateTime::fromMSecsSinceEpoch(qint64(at), Qt::UTC).toString(QStringLiteral("HH:mm")));
            QCOMPARE(std::fmod(at, 60000.0), 0.0);
            QVERIFY(at >= Ms(kT0) && at <= Ms(kT0 + 1251));
        }

        // And back: record numbers in file order, one line.
        chart.ContextMenu()->RecordNumberAxis()->trigger();
        QCOMPARE(chart.Axis(), ChartAxis::RecordNumber);
        QVERIFY(chart.RowAxis()->isVisible());
        QVERIFY(!chart.TimeAxis()->isVisible());
        QCOMPARE(chart.Pieces().size(), std::size_t(1));
        QCOMPARE(Points(chart, 0), (QList<QPointF>{{1, 1.0}, {2, 2.0}, {3, 3.0}, {4, 4.0}, {5, 5.0}, {6, 6.0}, {7, 7.0}}));
        QCOMPARE(chart.RowAxis()->min(), 1.0);
        QCOMPARE(chart.RowAxis()->max(), 7.0);
    }

    void theTooltipNamesTheRecordNearThePointer_data()
    {
        QTest::addColumn<ChartAxis>("axis");
        QTest::newRow("record numbers") << ChartAxis::RecordNumber;
        QTest::newRow("satellite time") << ChartAxis::SatelliteTime;
    }

    void theTooltipNamesTheRecordNearThePointer()
    {
        QFETCH(ChartAxis, axis);
        // Record 12 at 19.12.2010 14:33:12 holds 0.42 Gauss; the others lie far below it.
        for (int r = 1; r <= 20; ++r) AddTimedRecords({{kT0 + (r - 12) * 10, r == 12 ? 0.42 : -1.0 - r / 100.0}});
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(38);
        chart.SetAxis(axis);
        const double x = axis == ChartAxis::RecordNumber ? 12.0 : Ms(kT0);
        const QPoint onPoint = ViewPosOf(chart, QPointF(x, 0.42));
        QCOMPARE(chart.RowAt(onPoint), 12);
        QCOMPARE(ToolTipShownAt(chart, onPoint), QStringLiteral("#12  19.12.2010 14:33:12  0.42 Gauss"));
        QCOMPARE(ToolTipShownAt(chart, onPoint + QPoint(3, -4)), QStringLiteral("#12  19.12.2010 14:33:12  0.42 Gauss"));
        // Far above or below the point, the record nearest along the axis all the same.
        QCOMPARE(ToolTipShownAt(chart, onPoint + QPoint(0, 30)), QStringLiteral("#12  19.12.2010 14:33:12  0.42 Gauss"));
        // Halfway to the next record and a little further: the next one.
        const QPoint next = ViewPosOf(chart, QPointF(axis == ChartAxis::RecordNumber ? 13.0 : Ms(kT0 + 10), 0.42));
        QCOMPARE(chart.RowAt(onPoint + (next - onPoint) * 0.4), 12);
        QCOMPARE(chart.RowAt(onPoint + (next - onPoint) * 0.6), 13);
        // Outside the plot there is nothing to tell, and no tooltip.
        QCOMPARE(chart.RowAt(QPoint(1, 1)), 0);
        QVERIFY(chart.ToolTipAt(QPoint(1, 1)).isEmpty());
        QVERIFY(!ToolTipShownAt(chart, onPoint).contains(QStringLiteral("graphical value")));
    }

    void theReceptionTimeAxisLeavesOutRecordsWithoutOneAndCountsThem()
    {
        AddRecordsHeardOutOfOrder();
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(38);
        QVERIFY(chart.ContextMenu()->ReceptionTimeAxis()->isVisible());
        chart.ContextMenu()->ReceptionTimeAxis()->trigger();

        QCOMPARE(chart.Axis(), ChartAxis::ReceptionTime);
        QVERIFY(chart.ContextMenu()->ReceptionTimeAxis()->isChecked());
        QVERIFY(chart.TimeAxis()->isVisible());
        QCOMPARE(chart.Pieces().size(), std::size_t(1));
        QCOMPARE(Points(chart, 0), (QList<QPointF>{{double(kHeard), 3.0}, {double(kHeard + 1000), 4.0},
                                                   {double(kHeard + 2000), 1.0}}));
        QCOMPARE(chart.RowsLeftOut(), 2);
        QCOMPARE(chart.TimeAxis()->titleText(),
                 QStringLiteral("Reception time (UTC; 2 of 5 records without one left out)"));
        QVERIFY(chart.Legend()->isVisible());
        QCOMPARE(chart.LegendEntry()->name(), QStringLiteral("PNI Mag X (Gauss)"));
        // The legend names only the entry: the drawing's own series have no entry there.
        QCOMPARE(ShownLegendMarkers(chart), 1);
        const QPoint onPoint = ViewPosOf(chart, QPointF(double(kHeard), 3.0));
        QCOMPARE(ToolTipShownAt(chart, onPoint), QStringLiteral("#3  2023-05-03T07:38:56.077Z  3.00 Gauss"));

        // Back on record numbers every record is drawn, and the title counts none left out.
        chart.ContextMenu()->RecordNumberAxis()->trigger();
        QCOMPARE(chart.RowsLeftOut(), 0);
        QCOMPARE(chart.RowAxis()->titleText(), QStringLiteral("Record number"));
    }

    void limitLinesCrossTheReceptionTimeAxisAndStayOutOfTheLegend()
    {
        AddRecordsHeardOutOfOrder();
        LimitsTable limits;
        limits.Set(38, EntryLimits{.redLow = 0.5, .yellowLow = std::nullopt, .yellowHigh = 3.5, .redHigh = std::nullopt});
        window_->SetLimits(&limits);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(38);
        chart.ContextMenu()->ReceptionTimeAxis()->trigger();
        QCOMPARE(chart.Axis(), ChartAxis::ReceptionTime);
        QVERIFY(chart.Legend()->isVisible());

        // A line for each limit set, red low then yellow high, across the whole time axis.
        const std::vector<QLineSeries*>& lines = chart.LimitLines();
        QCOMPARE(lines.size(), std::size_t{2});
        const double levels[] = {0.5, 3.5};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i]->count(), 2);
            QCOMPARE(lines[i]->at(0), QPointF(chart.TimeAxis()->min(), levels[i]));
            QCOMPARE(lines[i]->at(1), QPointF(chart.TimeAxis()->max(), levels[i]));
        }
        QVERIFY(chart.TimeAxis()->min() <= double(kHeard));
        QVERIFY(chart.TimeAxis()->max() >= double(kHeard + 2000));
        // The legend still has its one entry: the limit lines are part of the drawing.
        QCOMPARE(ShownLegendMarkers(chart), 1);
        window_->SetLimits(nullptr);
    }

    void aCaptureWithoutReceptionTimesTakesTheAxisAway()
    {
        TelemetryRecord* heard = records_.NextSlot();
        SetReceptionTime(*heard, 1683099536077);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(38);
        chart.SetAxis(ChartAxis::ReceptionTime);
        QCOMPARE(chart.Axis(), ChartAxis::ReceptionTime);

        // The next capture's records were heard without timestamps, in the same slot.
        records_.Reset();
        SetReceptionTime(*records_.NextSlot(), std::nullopt);
        records_.NextSlot();
        window_->ChooseEntry(38);
        QVERIFY(!chart.ContextMenu()->ReceptionTimeAxis()->isVisible());
        QCOMPARE(chart.Axis(), ChartAxis::RecordNumber);
        QVERIFY(chart.ContextMenu()->RecordNumberAxis()->isChecked());
        QCOMPARE(Points(chart, 0), (QList<QPointF>{{1, 0.0}, {2, 0.0}}));
        QCOMPARE(chart.RowAxis()->titleText(), QStringLiteral("Record number"));
    }

    void aPlotMadeInStepsIsThePlotMadeAtOnce_data()
    {
        QTest::addColumn<ChartAxis>("axis");
        QTest::newRow("record numbers") << ChartAxis::RecordNumber;
        QTest::newRow("satellite time") << ChartAxis::SatelliteTime;
        QTest::newRow("reception time") << ChartAxis::ReceptionTime;
    }

    void aPlotMadeInStepsIsThePlotMadeAtOnce()
    {
        QFETCH(ChartAxis, axis);
        // More records than one step gathers; clocks and reception times out of order,
        // some records unheard, a value without a number now and then.
        constexpr int kRecords = 10000;
        for (int r = 1; r <= kRecords; ++r) {
            TelemetryRecord* record = records_.NextSlot();
            record->fcpuRtcSeconds = kT0 + (r * 7919) % kRecords;
            record->values[38] = r % 97 == 0 ? kNaN : std::sin(r / 50.0);
            record->values[39] = -r;
            SetReceptionTime(*record, r % 5 == 0 ? std::nullopt : std::optional<std::uint64_t>(kHeard + (r * 104729) % 100000));
        }
        EntryChart& chart = ShownChart();
        window_->PlotEntry(38);
        chart.SetAxis(axis);  // the reception time axis only once there are times
        window_->PlotEntry(38);
        // The drawing follows the plot area, which settles once the axes are laid out.
        const auto settled = [&chart] {
            QCoreApplication::processEvents();
            chart.SetView(chart.View());
        };
        settled();
        const AxisSamples atOnce = chart.Samples();
        const QList<QPointF> drawnAtOnce = Points(chart, 0);
        const std::size_t piecesAtOnce = chart.Pieces().size();

        window_->PlotEntry(39);
        int asked = 0;
        QVERIFY(window_->PlotEntry(38, [&asked] { return ++asked > 0; }));
        QVERIFY(asked >= 2);  // between the steps at least
        settled();
        QCOMPARE(chart.ChartedEntry(), 38);
        QCOMPARE(chart.Axis(), axis);
        QCOMPARE(chart.Samples().xs, atOnce.xs);
        QCOMPARE(chart.Samples().rows, atOnce.rows);
        QCOMPARE(chart.Pieces().size(), piecesAtOnce);
        QCOMPARE(Points(chart, 0), drawnAtOnce);
        for (int r : {1, 97, 5000, kRecords}) QVERIFY(std::isnan(chart.RowValue(r)) ? r % 97 == 0 : chart.RowValue(r) == std::sin(r / 50.0));
    }

    void aPlotInStepsGivesWayToTheUserAndToTheEnd()
    {
        for (int r = 1; r <= 10000; ++r) {
            records_.NextSlot()->values[38] = r;
            records_.Slot(std::uint32_t(r)).values[39] = -r;
        }
        EntryChart& chart = ShownChart();
        window_->PlotEntry(39);
        // Given up at once: the chart stays as it was.
        QVERIFY(!window_->PlotEntry(38, [] { return false; }));
        QCOMPARE(chart.ChartedEntry(), 39);
        QCOMPARE(chart.RowValue(10000), -10000.0);
        // The user charts another entry while the rows are gathered: that stays.
        bool chosen = false;
        QVERIFY(!window_->PlotEntry(38, [&] {
            if (!chosen) window_->ChooseEntry(40);
            chosen = true;
            return true;
        }));
        QCOMPARE(chart.ChartedEntry(), 40);
    }

    void aNewPlotShowsEverythingOnTheChosenAxis()
    {
        for (int r = 1; r <= 50; ++r) {
            TelemetryRecord* record = records_.NextSlot();
            record->fcpuRtcSeconds = kT0 + r * 10;
            record->values[38] = r;
            record->values[39] = -r;
        }
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(38);
        chart.SetAxis(ChartAxis::SatelliteTime);
        const ViewRange whole = chart.FullView();
        chart.SetView(ZoomedAround(whole, QPointF(Ms(kT0 + 100), 10), 0.25, 0.5));
        QVERIFY(chart.View().Width() < whole.Width());

        window_->ChooseEntry(39);
        QCOMPARE(chart.Axis(), ChartAxis::SatelliteTime);
        QCOMPARE(chart.View(), chart.FullView());
        QCOMPARE(chart.View().xMin, Ms(kT0 + 10));
        QCOMPARE(chart.View().xMax, Ms(kT0 + 500));
        QVERIFY(chart.View().yMax >= -1.0 && chart.View().yMin <= -50.0);
    }
};

QTEST_MAIN(EntryChartTest)
#include "entry_chart_test.moc"
