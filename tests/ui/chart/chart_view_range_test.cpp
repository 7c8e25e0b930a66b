// The chart's view kept near its data.
#include "chart_view_range.h"

#include <QtTest>

using namespace qav1;

Q_DECLARE_METATYPE(qav1::ViewRange)

class ChartViewRangeTest : public QObject {
    Q_OBJECT

private slots:
    void theViewStaysNearTheData_data()
    {
        QTest::addColumn<ViewRange>("view");
        QTest::addColumn<ViewRange>("kept");
        // The whole view is x 1..25 and y 0..10 below; a margin of 0.25 lets the view go
        // 6 rows and 2.5 units past either end.
        QTest::newRow("inside: left alone") << ViewRange{2, 10, 1, 5} << ViewRange{2, 10, 1, 5};
        QTest::newRow("the whole view with its margins")
            << ViewRange{-5, 31, -2.5, 12.5} << ViewRange{-5, 31, -2.5, 12.5};
        QTest::newRow("zoomed far out: the margins, around the middle")
            << ViewRange{-500, 1000, -100, 100} << ViewRange{-5, 31, -2.5, 12.5};
        QTest::newRow("past the left end: moved back")
            << ViewRange{-20, -10, 1, 5} << ViewRange{-5, 5, 1, 5};
        QTest::newRow("past the right end and the top: moved back")
            << ViewRange{28, 40, 9, 14} << ViewRange{19, 31, 7.5, 12.5};
        QTest::newRow("below the bottom: moved up") << ViewRange{2, 10, -8, -4} << ViewRange{2, 10, -2.5, 1.5};
    }

    void theViewStaysNearTheData()
    {
        QFETCH(ViewRange, view);
        QFETCH(ViewRange, kept);
        const ViewRange whole{1, 25, 0, 10};
        QCOMPARE(KeptNear(view, whole, 0.25), kept);
    }
};

QTEST_APPLESS_MAIN(ChartViewRangeTest)
#include "chart_view_range_test.moc"
