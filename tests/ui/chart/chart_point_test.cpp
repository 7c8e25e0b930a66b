// The point under the mouse: which sample is near, and the text that names it.
#include "chart_point.h"

#include "test_locales.h"

#include <QtTest>

#include <limits>
#include <optional>
#include <vector>

using namespace qav1;
using qav1::testsupport::FixedLocale;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kSunday143312 = 1292769192;  // 19.12.2010 14:33:12 UTC
constexpr std::int32_t kSundayMidnight = 1292716800;  // 19.12.2010 00:00:00 UTC

}  // namespace

class ChartPointTest : public QObject {
    Q_OBJECT

private slots:
    // PointText puts "#row", the date and time, and the value with its unit two blanks apart. In
    // these rows, entry 38 gets two decimals, entry 27 a whole number with halves rounded to even
    // (12.5 becomes 12), entry 80 shows 1.0 as TRUE, and entry 0 keeps every digit.
    void pointTextNamesRecordTimeAndRenderedValue_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("entry");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QChar>("decimalPoint");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals and unit")
            << 12 << kSunday143312 << 38 << 0.42 << "Gauss" << QChar(u'.') << "#12  19.12.2010 14:33:12  0.42 Gauss";
        QTest::newRow("rounded from the full double")
            << 12 << kSunday143312 << 38 << 0.41999 << "Gauss" << QChar(u'.') << "#12  19.12.2010 14:33:12  0.42 Gauss";
        QTest::newRow("the locale's decimal separator")
            << 3 << kSunday143312 << 38 << -1.5 << "Gauss" << QChar(u',') << "#3  19.12.2010 14:33:12  -1,50 Gauss";
        QTest::newRow("a count rounds halves to even")
            << 7 << kSunday143312 << 27 << 12.5 << "C" << QChar(u'.') << "#7  19.12.2010 14:33:12  12 C";
        QTest::newRow("a flag without unit has no trailing blank")
            << 1 << kSunday143312 << 80 << 1.0 << "" << QChar(u'.') << "#1  19.12.2010 14:33:12  TRUE";
        QTest::newRow("midnight shows the date alone")
            << 2 << kSundayMidnight << 38 << 0.42 << "Gauss" << QChar(u'.') << "#2  19.12.2010  0.42 Gauss";
        // Zero seconds is midnight on 1 January 1970 UTC, so only the date shows.
        QTest::newRow("no entry: all the digits")
            << 2 << 0 << 0 << 20.125 << "" << QChar(u'.') << "#2  01.01.1970  20.125";
    }

    void pointTextNamesRecordTimeAndRenderedValue()
    {
        QFETCH(int, row);
        QFETCH(int, seconds);
        QFETCH(int, entry);
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(QChar, decimalPoint);
        QFETCH(QString, text);
        QCOMPARE(PointText(row, seconds, entry, value, unit, FixedLocale(decimalPoint)), text);
    }

    // Pixel x is 10 + 10·x and pixel y is 120 − 10·y. Sample 2 at (5, 5) lies at (60, 70): (60,
    // 77) is 7 px from it, inside the 8 px radius, while (60, 78.5) is 8.5 px away. From (64, 64),
    // sample 3 at (65, 65) is 1.4 px away against 7.2 px for sample 2. (90, 118) is 2 px from
    // sample 5 at (90, 120).
    void theNearestDrawnSampleWithinTheRadiusIsFound_data()
    {
        // Data 0..10 on both axes over a plot of 100 x 100 pixels at (10, 20): ten pixels
        // a unit, y upwards.
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<int>("found");  // index of the sample, -1 for none
        QTest::newRow("on a sample") << QPointF(60, 70) << 2;
        QTest::newRow("nearer to the second of two") << QPointF(64, 64) << 3;
        QTest::newRow("within the radius") << QPointF(60, 77) << 2;
        QTest::newRow("just beyond the radius") << QPointF(60, 78.5) << -1;
        QTest::newRow("a sample without value is not there") << QPointF(90, 30) << -1;
        QTest::newRow("its neighbour in time is") << QPointF(90, 118) << 5;
        QTest::newRow("far from all") << QPointF(15, 25) << -1;
    }

    void theNearestDrawnSampleWithinTheRadiusIsFound()
    {
        QFETCH(QPointF, pos);
        QFETCH(int, found);
        AxisSamples samples;
        // Two records may share a time; the one without value is not drawn.
        samples.xs = {1, 3, 5, 5.5, 8, 8};
        samples.ys = {1, 3, 5, 5.5, kNaN, 0};
        samples.rows = {1, 2, 3, 4, 5, 6};
        const PlotMapping mapping({.xMin = 0, .xMax = 10, .yMin = 0, .yMax = 10}, QRectF(10, 20, 100, 100));
        const std::optional<std::size_t> nearest = NearestSample(samples, mapping, pos, 8.0);
        QCOMPARE(nearest ? int(*nearest) : -1, found);
    }

    void mappingRoundTrips()
    {
        const PlotMapping mapping({.xMin = 1e12, .xMax = 1e12 + 600000, .yMin = -2, .yMax = 2},
                                  QRectF(40, 10, 700, 220));
        // Pixel y grows downwards, so yMin maps to the rect's bottom (10 + 220 = 230) and yMax to
        // its top, while x runs from 40 to 740 over the 600000 ms span.
        QCOMPARE(mapping.ToPixels(QPointF(1e12, -2)), QPointF(40, 230));
        QCOMPARE(mapping.ToPixels(QPointF(1e12 + 600000, 2)), QPointF(740, 10));
        const QPointF data(1e12 + 123456, 0.75);
        const QPointF back = mapping.ToData(mapping.ToPixels(data));
        // Times near 1e12 ms lose precision on the way through pixels, so x only has to come back
        // within a microsecond (1e-3 ms).
        QVERIFY(std::abs(back.x() - data.x()) < 1e-3);
        QVERIFY(std::abs(back.y() - data.y()) < 1e-12);
    }
};

QTEST_APPLESS_MAIN(ChartPointTest)
#include "chart_point_test.moc"
