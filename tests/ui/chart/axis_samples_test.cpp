// The chart's rows laid out along either axis, and the ticks of both axes.
#include "axis_samples.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace qav1;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Milliseconds since the epoch for a UTC clock time, the unit of the time axes; UTC keeps the
// results independent of the host's zone.
double Ms(int year, int month, int day, int hour, int minute, int second)
{
    return double(QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc())
                      .toMSecsSinceEpoch());
}

// The same instant in whole seconds, the form of the records' satellite times.
std::int32_t Seconds(int year, int month, int day, int hour, int minute, int second)
{
    return std::int32_t(Ms(year, month, day, hour, minute, second) / 1000);
}

}  // namespace

// Lets QFETCH carry the expected ticks through QTest's data rows.
Q_DECLARE_METATYPE(std::vector<double>)

class AxisSamplesTest : public QObject {
    Q_OBJECT

private slots:
    // Along record numbers, x is the 1-based row, and a NaN value keeps its row in ys instead of
    // being dropped. The test expects longestStep to be infinite on this axis.
    void recordNumbersKeepFileOrder()
    {
        const std::vector<double> values{3.5, kNaN, -1.0};
        const AxisSamples samples = RecordNumberSamples(values);
        QCOMPARE(samples.xs, (std::vector<double>{1, 2, 3}));
        QCOMPARE(samples.rows, (std::vector<int>{1, 2, 3}));
        QCOMPARE(samples.ys.size(), std::size_t(3));
        QCOMPARE(samples.ys[0], 3.5);
        QVERIFY(std::isnan(samples.ys[1]));
        QVERIFY(std::isinf(samples.longestStep));
    }

    // The times 14:33:12, 14:34:00, 14:33:30 and 14:34:00 sort to rows 1, 3, 2, 4. Rows 2 and 4
    // tie and keep file order, so the sort has to be stable. The expected longestStep is ten
    // minutes, though no two neighbours here are more than 30 s apart.
    void satelliteTimesAreSortedWithTiesInFileOrder()
    {
        // Record 3's clock is behind record 2's; records 2 and 4 share a second.
        const std::vector<double> values{10, 20, 30, 40};
        const std::vector<std::int32_t> times{Seconds(2010, 12, 19, 14, 33, 12), Seconds(2010, 12, 19, 14, 34, 0),
                                              Seconds(2010, 12, 19, 14, 33, 30), Seconds(2010, 12, 19, 14, 34, 0)};
        const AxisSamples samples = SatelliteTimeSamples(values, times);
        QCOMPARE(samples.rows, (std::vector<int>{1, 3, 2, 4}));
        QCOMPARE(samples.ys, (std::vector<double>{10, 30, 20, 40}));
        QCOMPARE(samples.xs, (std::vector<double>{Ms(2010, 12, 19, 14, 33, 12), Ms(2010, 12, 19, 14, 33, 30),
                                                  Ms(2010, 12, 19, 14, 34, 0), Ms(2010, 12, 19, 14, 34, 0)}));
        QCOMPARE(samples.longestStep, 600000.0);
        // The values themselves keep their order: the chart's rows are not reordered.
        QCOMPARE(values, (std::vector<double>{10, 20, 30, 40}));
    }

    // Only row 1 has a time (100 s, which is 100000 ms). Rows 2 and 3 lie past the end of times,
    // so they sit at 0 and sort before it in file order.
    void rowsWithoutATimeCountAsTheEpoch()
    {
        const std::vector<double> values{1, 2, 3};
        const std::vector<std::int32_t> times{100};
        const AxisSamples samples = SatelliteTimeSamples(values, times);
        QCOMPARE(samples.rows, (std::vector<int>{2, 3, 1}));
        QCOMPARE(samples.xs, (std::vector<double>{0, 0, 100000}));
    }

    // heard holds four entries for five values. The NaN at row 2 and the absent entry for row 5
    // are both dropped, and the tied rows 3 and 4 at 07:38:56.077 keep file order ahead of row 1.
    void receptionTimesLeaveOutRowsWithoutOneAndSortTheRest()
    {
        // Row 2 was heard without a timestamp, row 5 has none given at all; rows 3 and 4
        // were heard in the same millisecond, and row 1 last.
        const std::vector<double> values{10, 20, 30, 40, 50};
        const std::vector<double> heard{Ms(2023, 5, 3, 7, 38, 58), kNaN, Ms(2023, 5, 3, 7, 38, 56) + 77,
                                        Ms(2023, 5, 3, 7, 38, 56) + 77};
        const AxisSamples samples = ReceptionTimeSamples(values, heard);
        QCOMPARE(samples.rows, (std::vector<int>{3, 4, 1}));
        QCOMPARE(samples.ys, (std::vector<double>{30, 40, 10}));
        QCOMPARE(samples.xs, (std::vector<double>{1683099536077.0, 1683099536077.0, 1683099538000.0}));
        QCOMPARE(samples.longestStep, 600000.0);
    }

    // NiceRowStep rounds up to 1, 2 or 5 times a power of ten and never goes below 1. So 0.3 gives
    // 1 and 2.01 gives 5, and 12499.875 (99,999 row intervals over 8 labels) gives 20000.
    void rowStepsAreOneTwoOrFiveTimesAPowerOfTen_data()
    {
        QTest::addColumn<double>("rough");
        QTest::addColumn<double>("step");
        QTest::newRow("below one") << 0.3 << 1.0;
        QTest::newRow("exactly two") << 2.0 << 2.0;
        QTest::newRow("just above two") << 2.01 << 5.0;
        QTest::newRow("above five") << 7.0 << 10.0;
        QTest::newRow("100,000 rows over 8 labels") << 12499.875 << 20000.0;
    }

    void rowStepsAreOneTwoOrFiveTimesAPowerOfTen()
    {
        QFETCH(double, rough);
        QFETCH(double, step);
        QCOMPARE(NiceRowStep(rough), step);
    }

    // NiceStep rounds up to 1, 2 or 5 times a power of ten. StepLabelFormat then gives as many
    // decimals as that step needs: 0.05 takes two, 0.2 one, 20 none and 5e-7 seven.
    void valueStepsAndTheirLabels_data()
    {
        QTest::addColumn<double>("rough");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("format");
        QTest::newRow("hundredths") << 0.031 << 0.05 << "%.2f";
        QTest::newRow("tenths") << 0.1 << 0.1 << "%.1f";
        QTest::newRow("two tenths") << 0.15 << 0.2 << "%.1f";
        QTest::newRow("units") << 0.7 << 1.0 << "%.0f";
        QTest::newRow("tens") << 12.0 << 20.0 << "%.0f";
        QTest::newRow("tiny") << 3e-7 << 5e-7 << "%.7f";
    }

    void valueStepsAndTheirLabels()
    {
        QFETCH(double, rough);
        QFETCH(double, step);
        QFETCH(QString, format);
        QCOMPARE(NiceStep(rough), step);
        QCOMPARE(StepLabelFormat(NiceStep(rough)), format);
    }

    // Ticks fall on round clock units: five-minute marks for a twelve-minute pass, two-second
    // marks for eight seconds, two-hour marks across midnight, and marks five days apart on
    // midnights UTC. Ends that are round themselves are included, as 14:33:12 and 04:00 show.
    void timeTicksFallOnRoundClockTimes_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<std::vector<double>>("ticks");
        QTest::newRow("minutes of one pass")
            << Ms(2010, 12, 19, 14, 33, 12) << Ms(2010, 12, 19, 14, 45, 40) << 5
            << std::vector<double>{Ms(2010, 12, 19, 14, 35, 0), Ms(2010, 12, 19, 14, 40, 0),
                                   Ms(2010, 12, 19, 14, 45, 0)};
        QTest::newRow("seconds")
            << Ms(2010, 12, 19, 14, 33, 12) << Ms(2010, 12, 19, 14, 33, 20) << 5
            << std::vector<double>{Ms(2010, 12, 19, 14, 33, 12), Ms(2010, 12, 19, 14, 33, 14),
                                   Ms(2010, 12, 19, 14, 33, 16), Ms(2010, 12, 19, 14, 33, 18),
                                   Ms(2010, 12, 19, 14, 33, 20)};
        QTest::newRow("hours across midnight")
            << Ms(2010, 12, 19, 20, 10, 0) << Ms(2010, 12, 20, 4, 0, 0) << 4
            << std::vector<double>{Ms(2010, 12, 19, 22, 0, 0), Ms(2010, 12, 20, 0, 0, 0),
                                   Ms(2010, 12, 20, 2, 0, 0), Ms(2010, 12, 20, 4, 0, 0)};
        QTest::newRow("days fall on midnights UTC")
            << Ms(2010, 12, 19, 14, 0, 0) << Ms(2011, 1, 6, 0, 0, 0) << 4
            << std::vector<double>{Ms(2010, 12, 22, 0, 0, 0), Ms(2010, 12, 27, 0, 0, 0), Ms(2011, 1, 1, 0, 0, 0),
                                   Ms(2011, 1, 6, 0, 0, 0)};
        // A range of zero width gives no tick at all, not one at the shared point.
        QTest::newRow("an empty range has none") << 5000.0 << 5000.0 << 5 << std::vector<double>{};
    }

    void timeTicksFallOnRoundClockTimes()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, maxTicks);
        QFETCH(std::vector<double>, ticks);
        const std::vector<double> made = TimeTicks(from, to, maxTicks);
        QCOMPARE(made, ticks);
        // Whatever spacing is chosen, the count never exceeds maxTicks.
        QVERIFY(int(made.size()) <= maxTicks);
    }
};

// No QApplication is made, and the functions under test run without one.
QTEST_APPLESS_MAIN(AxisSamplesTest)
#include "axis_samples_test.moc"
