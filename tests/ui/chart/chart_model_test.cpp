// The chart's data and view, without a widget: the test has no application object, so a
// model that made one would abort here.
#include "chart_model.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace qav1;

// Registered so that axes and view ranges can travel through QTest data columns.
Q_DECLARE_METATYPE(qav1::ChartAxis)
Q_DECLARE_METATYPE(qav1::ViewRange)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only the entry and the values are set; tests that need satellite or reception times fill them in
// afterwards.
ChartRows Rows(int entry, std::vector<double> values)
{
    ChartRows rows;
    rows.entry = entry;
    rows.values = std::move(values);
    return rows;
}

// A model of these rows' times with one series per set of values, laid out along axis.
void Fill(ChartModel& model, ChartAxis axis, ChartRows times, const std::vector<std::vector<double>>& series)
{
    // Axis and times are set before any series is added, and the layout is built last, once every
    // series is in. The series take entries 10, 11, 12 and so on in order.
    model.SetAxis(axis);
    model.SetTimes(times);
    int entry = 10;
    for (const std::vector<double>& values : series) model.AddSeries(Rows(entry++, values));
    model.BuildLayout();
}

}  // namespace

class ChartModelTest : public QObject {
    Q_OBJECT

private slots:
    // Entries 10 to 12 take slots 0 to 2, and removing the second series frees slot 1. Entry 20
    // takes slot 1, and entry 21 takes 3, the lowest slot still free, not the series count.
    void aNewSeriesTakesTheFirstFreeStyleSlot()
    {
        ChartModel model;
        Fill(model, ChartAxis::RecordNumber, Rows(0, {1, 2}), {{1, 2}, {3, 4}, {5, 6}});
        QCOMPARE(model.Series(2).slot, 2);
        model.RemoveSeries(1);
        QCOMPARE(model.ChartedEntries(), (std::vector<int>{10, 12}));
        QCOMPARE(model.AddSeries(Rows(20, {7, 8})).slot, 1);
        QCOMPARE(model.AddSeries(Rows(21, {7, 8})).slot, 3);
    }

    // The record count follows the longest series. Series 0 gains 7 and 8 as records 4 and 5,
    // while series 1 keeps 4, 5, 6 and reads NaN at records 4 and 5; SeriesValue counts records
    // from 1.
    void extendingGivesEverySeriesAValueOrAGapForEveryRecord()
    {
        ChartModel model;
        Fill(model, ChartAxis::RecordNumber, Rows(0, {0, 0, 0}), {{1, 2, 3}, {4, 5, 6}});
        // Only the first series' rows arrived grown: the second keeps its three values.
        model.ExtendSeries({Rows(10, {1, 2, 3, 7, 8})});
        QCOMPARE(model.RowCount(), 5);
        QCOMPARE(model.SeriesValue(0, 5), 8.0);
        QCOMPARE(model.SeriesValue(1, 3), 6.0);
        QVERIFY(std::isnan(model.SeriesValue(1, 4)));
        QVERIFY(std::isnan(model.SeriesValue(1, 5)));
        // The layout follows: five rows along the axis, the second series' gaps in its ys.
        QCOMPARE(model.Samples().rows, (std::vector<int>{1, 2, 3, 4, 5}));
        QVERIFY(std::isnan(model.Series(1).ys.at(4)));
    }

    void theRowsInViewAreThoseDrawnInsideItInFileOrder_data()
    {
        QTest::addColumn<ChartAxis>("axis");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<std::vector<int>>("rows");
        // Satellite times 30, 10, 20 and 10 s: along the axis rows 2 and 4 at 10 s, row 3 at
        // 20 s, row 1 at 30 s. Reception times only for rows 2 (5 s) and 3 (7 s).
        QTest::newRow("record numbers, edges between rows") << ChartAxis::RecordNumber << 1.5 << 3.5 << std::vector<int>{2, 3};
        // Both edges count: 10000 to 20000 takes rows 2 and 4 at 10 s and row 3 at 20 s, reported
        // in file order as 2, 3, 4. Record numbers sit at x = 1..4, so 1.5 to 3.5 holds rows 2 and
        // 3.
        QTest::newRow("satellite time, edges on rows") << ChartAxis::SatelliteTime << 10000.0 << 20000.0
                                                      << std::vector<int>{2, 3, 4};
        QTest::newRow("satellite time, one row inside") << ChartAxis::SatelliteTime << 15000.0 << 25000.0
                                                       << std::vector<int>{3};
        QTest::newRow("reception time leaves out rows without one")
            << ChartAxis::ReceptionTime << 0.0 << 60000.0 << std::vector<int>{2, 3};
    }

    void theRowsInViewAreThoseDrawnInsideItInFileOrder()
    {
        QFETCH(ChartAxis, axis);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(std::vector<int>, rows);
        ChartModel model;
        ChartRows times = Rows(0, {0, 0, 0, 0});
        // Satellite times are whole seconds, while view edges are milliseconds, so 10 s lies at
        // 10000; reception times are already in milliseconds.
        times.satelliteTimes = {30, 10, 20, 10};
        times.receptionTimes = {kNaN, 5000, 7000, kNaN};
        Fill(model, axis, times, {{1, 2, 3, 4}});
        // A full view far wider than the data leaves the asked view unfitted, which is why
        // View().xMin is expected as asked.
        model.SetFullView({.xMin = -1e6, .xMax = 1e6, .yMin = 0, .yMax = 1});
        model.SetView({.xMin = from, .xMax = to, .yMin = 0, .yMax = 1});
        QCOMPARE(model.View().xMin, from);
        // RowsInView reports rows in file order, not in order along the axis.
        QCOMPARE(model.RowsInView(), rows);
    }

    void aViewAskedForIsFittedToTheData_data()
    {
        QTest::addColumn<ViewRange>("asked");
        QTest::addColumn<ViewRange>("fitted");
        // The whole view: rows 1..100, values 0..10; the view strays at most 5 % of it (4.95
        // rows) past either end, and is at least two rows wide.
        QTest::newRow("inside: as asked") << ViewRange{20, 30, 2, 4} << ViewRange{20, 30, 2, 4};
        // The margin is 5 % of the 99-row span, which is 4.95. The view 50 to 50.5 has its middle
        // at 50.25 and widens to 49.25..51.25. The view 0 to 1000 shrinks to -3.95..104.95, and
        // 100 to 110 keeps its width of 10 while moving left to end at 104.95.
        QTest::newRow("narrower than two rows: widened around its middle")
            << ViewRange{50, 50.5, 0, 10} << ViewRange{49.25, 51.25, 0, 10};
        QTest::newRow("far wider than the data: the data and its margins")
            << ViewRange{0, 1000, 0, 10} << ViewRange{-3.95, 104.95, 0, 10};
        QTest::newRow("past the right end: moved back") << ViewRange{100, 110, 0, 10} << ViewRange{94.95, 104.95, 0, 10};
    }

    void aViewAskedForIsFittedToTheData()
    {
        QFETCH(ViewRange, asked);
        QFETCH(ViewRange, fitted);
        ChartModel model;
        model.SetFullView({.xMin = 1, .xMax = 100, .yMin = 0, .yMax = 10});
        model.SetView(asked);
        QCOMPARE(model.View().xMin, fitted.xMin);
        QCOMPARE(model.View().xMax, fitted.xMax);
        QCOMPARE(model.View().yMin, fitted.yMin);
        QCOMPARE(model.View().yMax, fitted.yMax);
    }

    void theLastRowIsOnViewWhileNoOtherIsNearerTheRightEdge_data()
    {
        QTest::addColumn<double>("rightEdge");
        QTest::addColumn<bool>("showsLast");
        // Rows 1..10: the edge between rows 9 and 10 is 9.5.
        QTest::newRow("on the last row") << 10.0 << true;
        QTest::newRow("nearer the last row") << 9.6 << true;
        QTest::newRow("nearer row 9") << 9.4 << false;
    }

    void theLastRowIsOnViewWhileNoOtherIsNearerTheRightEdge()
    {
        QFETCH(double, rightEdge);
        QFETCH(bool, showsLast);
        ChartModel model;
        Fill(model, ChartAxis::RecordNumber, Rows(0, std::vector<double>(10, 0.0)), {std::vector<double>(10, 1.0)});
        model.SetFullView({.xMin = 1, .xMax = 10, .yMin = 0, .yMax = 2});
        // With the left edge at 5, every right edge tried leaves the view over two rows wide and
        // inside the margins, so the view stays exactly as asked.
        model.SetView({.xMin = 5, .xMax = rightEdge, .yMin = 0, .yMax = 2});
        QCOMPARE(model.ShowsLastRow(), showsLast);
    }

    // Series 0 stays on scale 0, and series 1 and 2 are moved to scale 1. NaN and -infinity are
    // skipped, so scale 0 spans 2..5 and scale 1 spans -7 (from series 2) to 100 (from series 1).
    // Scale 2, left with no series, has no extent.
    void aScalesExtentIsItsSeriesFiniteValues()
    {
        ChartModel model;
        Fill(model, ChartAxis::RecordNumber, Rows(0, {0, 0, 0, 0}),
             {{kNaN, 2, -std::numeric_limits<double>::infinity(), 5}, {100, kNaN, kNaN, kNaN}, {-7, 9, 0, 0}});
        model.Series(1).scale = 1;
        model.Series(2).scale = 1;
        QCOMPARE(model.ValueExtent(0), (std::optional<std::pair<double, double>>{{2.0, 5.0}}));
        QCOMPARE(model.ValueExtent(1), (std::optional<std::pair<double, double>>{{-7.0, 100.0}}));
        QVERIFY(!model.ValueExtent(2));
    }

    // Both records at 20 s would give a span of zero width, so the whole range opens one minute on
    // either side: 20000 ± 60000 ms.
    void recordsSharingOneTimeSpanTwoMinutesAroundIt()
    {
        ChartModel model;
        ChartRows times = Rows(0, {0, 0});
        times.satelliteTimes = {20, 20};
        Fill(model, ChartAxis::SatelliteTime, times, {{1, 2}});
        QCOMPARE(model.WholeXRange(), (std::pair{20000.0 - 60000.0, 20000.0 + 60000.0}));
    }
};

QTEST_APPLESS_MAIN(ChartModelTest)
#include "chart_model_test.moc"
