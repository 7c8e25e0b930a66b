// The entry chart: its rows as PlotEntry fills them, gaps, and the reduced drawing.
#include "entry_chart.h"

#include "main_window.h"

#include <QChart>
#include <QHelpEvent>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace qav1;

namespace {

// A quiet NaN is put into records as a value that is not a number; the gap tests expect it to
// break the drawn line instead of being plotted as zero.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets fixed date and time formats so that the form's text does not depend on the machine running
// the test; decimalPoint keeps RenderLocale's default.
RenderLocale FixedLocale()
{
    RenderLocale locale;
    locale.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    locale.longTimeFormat = QStringLiteral("HH:mm:ss");
    return locale;
}

// Returns the points of one drawn line piece, with pieces counted from 0, so Points(chart, 1) is
// the second run of values between gaps.
QList<QPointF> Points(const EntryChart& chart, std::size_t piece) { return chart.Pieces().at(piece)->points(); }

}  // namespace

class EntryChartTest : public QObject {
    Q_OBJECT

private:
    // Records 1..n with value `entry` set from values; other entries stay zero.
    void AddRecords(int entry, std::initializer_list<double> values)
    {
        // Each value fills the next slot in order, so the first value lands in record 1; only the
        // given entry index is written, cast to std::size_t.
        for (double value : values) records_.NextSlot()->values[std::size_t(entry)] = value;
    }

    // The form is built over this table, and the tests change it after construction (AddRecords,
    // Reset) and expect PlotEntry to see those changes.
    RecordTable records_;
    std::unique_ptr<Form1> form_;

private slots:
    // Runs before every test: an empty table and a new form, so no rows or chart state carry over
    // from an earlier test.
    void init()
    {
        records_ = RecordTable();
        form_ = std::make_unique<Form1>(records_, FixedLocale());
        form_->ApplyCatalogueCaptions();
    }

    // Destroys the form before the next init assigns a fresh table to records_.
    void cleanup() { form_.reset(); }

    void plotEntryChartsTheStoredDoublesOfRecordsOneToCount()
    {
        // Entry 27 is a Count entry: the box rounds, the chart does not.
        AddRecords(27, {12.5, 40.6, -0.5, 1e-9});
        form_->PlotEntry(27);
        const EntryChart& chart = *form_->MSChart1();
        // Four values give four rows, numbered 1 to 4, and each row keeps the stored double
        // unrounded, down to 1e-9.
        QCOMPARE(chart.RowCount(), 4);
        QCOMPARE(chart.RowValue(1), 12.5);
        QCOMPARE(chart.RowValue(2), 40.6);
        QCOMPARE(chart.RowValue(3), -0.5);
        QCOMPARE(chart.RowValue(4), 1e-9);
        QCOMPARE(chart.RowLabel(1), QStringLiteral("1"));
        QCOMPARE(chart.RowLabel(4), QStringLiteral("4"));
        // A point's x is its record number and its y is the stored value; with no gap, all four
        // points lie in piece 0.
        QCOMPARE(Points(chart, 0),
                 (QList<QPointF>{{1, 12.5}, {2, 40.6}, {3, -0.5}, {4, 1e-9}}));
        form_->ShowRecord(1);
        // The value box for entry 27 shows record 1's 12.5 as "12", while the chart above keeps
        // 12.5.
        QCOMPARE(form_->ValueText(27), QStringLiteral("12"));
    }

    void plotEntryStopsAtTheRecordCount()
    {
        AddRecords(38, {1.0, 2.0, 3.0});
        // Reset sets the count back to zero; the test then expects the values written to records 2
        // and 3 before it to be ignored.
        records_.Reset();
        *records_.NextSlot() = TelemetryRecord{};
        records_.Slot(1).values[38] = 5.0;
        form_->PlotEntry(38);
        // Only the one record counted after Reset is charted, with the value 5.0 written through
        // Slot(1).
        QCOMPARE(form_->MSChart1()->RowCount(), 1);
        QCOMPARE(form_->MSChart1()->RowValue(1), 5.0);
    }

    void flagsAreChartedAsZeroOrOne()
    {
        AddRecords(80, {1.0, 0.0, 1.0});
        form_->PlotEntry(80);
        // A flag entry is charted as the plain values 1.0 and 0.0, one point per record.
        QCOMPARE(Points(*form_->MSChart1(), 0), (QList<QPointF>{{1, 1.0}, {2, 0.0}, {3, 1.0}}));
    }

    void aValueThatIsNoNumberIsAGapNotAZero()
    {
        AddRecords(34, {-90.0, -85.5, kNaN, -70.0, -72.25});
        form_->PlotEntry(34);
        const EntryChart& chart = *form_->MSChart1();
        // The gap still counts as a row: five rows, and row 3 reads back as NaN.
        QCOMPARE(chart.RowCount(), 5);
        QVERIFY(std::isnan(chart.RowValue(3)));
        // The NaN at record 3 splits the line into two pieces: records 1–2 and records 4–5.
        QCOMPARE(chart.Pieces().size(), std::size_t(2));
        QCOMPARE(Points(chart, 0), (QList<QPointF>{{1, -90.0}, {2, -85.5}}));
        QCOMPARE(Points(chart, 1), (QList<QPointF>{{4, -70.0}, {5, -72.25}}));
        // The scale covers the values, not a zero in place of the gap.
        QVERIFY(chart.ValueAxis()->max() < 0.0);
        QVERIFY(chart.ValueAxis()->min() <= -90.0);
    }

    void everyPieceIsDrawnInTheSameColour()
    {
        AddRecords(34, {1.0, kNaN, 2.0, kNaN, 3.0});
        form_->PlotEntry(34);
        const auto& pieces = form_->MSChart1()->Pieces();
        QCOMPARE(pieces.size(), std::size_t(3));
        // Two gaps give three pieces; each piece's pen is compared with the first piece's pen.
        for (const QLineSeries* piece : pieces) QCOMPARE(piece->pen(), pieces.front()->pen());
    }

    void entriesBelowFourAreNeverCharted()
    {
        AddRecords(38, {7.0, 8.0});
        form_->PlotEntry(38);
        // Entries 3 down to -1 are expected to leave the chart as entry 38 left it: two rows, with
        // row 2 still 8.0.
        for (int entry : {3, 2, 1, 0, -1}) {
            form_->PlotEntry(entry);
            QCOMPARE(form_->MSChart1()->RowCount(), 2);
            QCOMPARE(form_->MSChart1()->RowValue(2), 8.0);
        }
    }

    void replottingWithFewerRowsDropsTheRest()
    {
        AddRecords(34, {1.0, kNaN, 2.0, kNaN, 3.0});
        form_->PlotEntry(34);
        // After Reset the count is zero, so replotting the same entry must remove all three
        // earlier pieces and leave no rows.
        records_.Reset();
        form_->PlotEntry(34);
        QCOMPARE(form_->MSChart1()->RowCount(), 0);
        QVERIFY(form_->MSChart1()->Pieces().empty());
    }

    void rowAxisRunsOverTheRecordNumbers()
    {
        AddRecords(38, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0});
        form_->PlotEntry(38);
        const QValueAxis* rows = form_->MSChart1()->RowAxis();
        // With 12 records, the row axis runs from 1 to 12, shows whole-number labels ("%.0f") and
        // has a tick every 2 records.
        QCOMPARE(rows->min(), 1.0);
        QCOMPARE(rows->max(), 12.0);
        QCOMPARE(rows->labelFormat(), QStringLiteral("%.0f"));
        QCOMPARE(rows->tickInterval(), 2.0);
    }

    void theTooltipNamesTheRecordUnderTheMouse()
    {
        EntryChart chart;
        chart.resize(400, 200);
        // The chart must be shown and exposed before the data point can be mapped to a position on
        // the screen.
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        chart.SetRows({10.0, 20.125, 15.0});
        QCoreApplication::processEvents();
        // Maps the data point (row 2, 20.125) through the first piece's axes into chart
        // coordinates, then through the scene into view coordinates.
        const QPointF onRowTwo = chart.chart()->mapToPosition(QPointF(2.0, 20.125), chart.Pieces().front());
        const QPoint viewPos = chart.mapFromScene(chart.chart()->mapToScene(onRowTwo));
        QCOMPARE(chart.RowAt(viewPos), 2);
        QHelpEvent help(QEvent::ToolTip, viewPos, chart.viewport()->mapToGlobal(viewPos));
        QCoreApplication::sendEvent(chart.viewport(), &help);
        // The tooltip for that position names the record and its value: "graphical value", then
        // "#2: 20.125".
        QCOMPARE(QToolTip::text(), QStringLiteral("graphical value\n#2: 20.125"));
        // Outside the plot there is no record.
        QCOMPARE(chart.RowAt(QPoint(1, 1)), 0);
    }

    void manyRowsStayAvailableWhileTheDrawingIsReduced()
    {
        // Shown, so that the axes lay out their labels as the rows change.
        EntryChart chart;
        chart.resize(769, 273);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        constexpr int kRows = 100000;
        std::vector<double> values(kRows);
        // The values are a slow sine wave plus r % 7, so neighbouring rows differ and the drawing
        // cannot simply repeat points.
        for (int r = 1; r <= kRows; ++r) values[std::size_t(r - 1)] = std::sin(r / 500.0) * 10.0 + r % 7;
        // Index 49999 is record 50000, which the checks below look up by its record number.
        values[49999] = 1000.0;  // a single spike must survive the reduction
        chart.SetRows(values);
        QCOMPARE(chart.RowCount(), kRows);
        QCOMPARE(chart.RowValue(kRows), values.back());
        QCOMPARE(chart.RowValue(50000), 1000.0);
        qsizetype drawn = 0;
        bool spikeDrawn = false;
        for (const QLineSeries* piece : chart.Pieces()) {
            drawn += piece->count();
            for (const QPointF& point : piece->points()) spikeDrawn |= point == QPointF(50000, 1000.0);
        }
        // The chart is 769 wide; the drawn points must number more than 769 and at most 2 × 769 =
        // 1538, far fewer than the 100000 rows.
        QVERIFY(drawn <= 2 * 769);
        QVERIFY(drawn > 769);
        QVERIFY(spikeDrawn);
        // Over rows 1 to 100000, the row axis is expected to tick every 20000 records.
        QCOMPARE(chart.RowAxis()->tickInterval(), 20000.0);
    }
};

QTEST_MAIN(EntryChartTest)
#include "entry_chart_test.moc"
