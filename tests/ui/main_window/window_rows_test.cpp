// Which entries the window's group boxes show: the rows are the one home of that fact.
#include "window_rows.h"

#include <QtTest>

#include <set>

using namespace qav1;

// Registering WindowGroup lets the data table's column and QFETCH carry it as a QVariant.
Q_DECLARE_METATYPE(qav1::WindowGroup)

class WindowRowsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row lists, in any order, every entry a group's box must show.
    void groupBoxShowsItsEntries_data()
    {
        QTest::addColumn<WindowGroup>("group");
        QTest::addColumn<QList<int>>("entries");
        QTest::newRow("ADB") << WindowGroup::Adb
                             << QList<int>{38, 39, 40, 41, 42, 43, 44, 45, 46, 50, 51, 52, 56, 60, 64, 68, 72, 76};
        QTest::newRow("Communication") << WindowGroup::Communication
                                       << QList<int>{6, 7, 31, 32, 33, 34, 35, 36, 37, 121, 122, 123, 124};
        QTest::newRow("EPS") << WindowGroup::Eps
                             << QList<int>{10, 12, 13, 14, 15, 16, 17, 102, 103, 104, 105, 106, 109, 113, 114};
        // Entry 1 as the large satellite-time box.
        QTest::newRow("FCPU / IDPU / PIM") << WindowGroup::FcpuIdpuPim
                                           << QList<int>{1, 4, 5, 23, 25, 27, 115, 129, 134, 148};
    }

    void groupBoxShowsItsEntries()
    {
        QFETCH(WindowGroup, group);
        QFETCH(QList<int>, entries);
        std::set<int> shown;
        // Entry 1 has no row (checked at the end), so the satellite-time group gets it added by
        // hand.
        if (group == kSatelliteTimeGroup) shown.insert(1);
        for (const WindowRow& row : WindowRows()) {
            // insert returns false for an entry already present, so two rows for one entry in a
            // group fail here.
            if (row.group == group) QVERIFY2(shown.insert(row.entry).second, "an entry with two rows");
        }
        // The set comparison ignores order, but a missing or extra entry fails.
        QCOMPARE(shown, std::set<int>(entries.begin(), entries.end()));
    }

    void fiftyFiveRowsForDistinctEntries()
    {
        std::set<int> entries;
        for (const WindowRow& row : WindowRows()) entries.insert(row.entry);
        // The lists above hold 18+13+15+10 = 56 entries, or 55 without entry 1, so these four
        // groups cover every row.
        QCOMPARE(WindowRows().size(), std::size_t{55});
        QCOMPARE(entries.size(), std::size_t{55});
        QVERIFY(!entries.contains(1));
    }
};

QTEST_MAIN(WindowRowsTest)
#include "window_rows_test.moc"
