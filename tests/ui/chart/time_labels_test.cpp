// The labels of a time axis from seconds to years, and the range on view as text.
#include "time_labels.h"

#include "test_locales.h"

#include <QDateTime>
#include <QtTest>

using namespace qav1;
using qav1::testsupport::FixedLocale;

namespace {

// Builds each expected time in UTC, in milliseconds since the epoch, so the expected values do not
// depend on the machine's time zone.
double Ms(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return double(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toMSecsSinceEpoch());
}

}  // namespace

class TimeLabelsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a range, a tick budget and the labels expected. Across the rows, a label
    // carries its date when it is the first one or when the day changes under it. At half-day
    // steps and longer, every label is dated.
    void labelsReadFromSecondsToYears_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<QStringList>("labels");
        // A 30 s range with at most 4 ticks gives a 10 s step on round seconds, so the ticks land
        // at :20, :30 and :40. Only the first of them is dated.
        QTest::newRow("seconds, the first dated") << Ms(2010, 12, 19, 14, 33, 12) << Ms(2010, 12, 19, 14, 33, 42) << 4
                                                  << QStringList{"19.12.2010 14:33:20", "14:33:30", "14:33:40"};
        QTest::newRow("minutes across midnight: the new day dated")
            << Ms(2010, 12, 19, 23, 50) << Ms(2010, 12, 20, 0, 12) << 3
            << QStringList{"19.12.2010 23:50", "20.12.2010 00:00", "00:10"};
        QTest::newRow("half days: every label dated")
            << Ms(2010, 12, 19, 1) << Ms(2010, 12, 20, 13) << 3
            << QStringList{"19.12.2010 12:00", "20.12.2010 00:00", "20.12.2010 12:00"};
        QTest::newRow("days") << Ms(2010, 12, 19, 5) << Ms(2010, 12, 23, 5) << 4
                              << QStringList{"20.12.2010", "21.12.2010", "22.12.2010", "23.12.2010"};
        // Month ticks fall on each month's first day. A range that begins mid-month therefore
        // starts its labels at the following month.
        QTest::newRow("months, each first day") << Ms(2010, 11, 15) << Ms(2011, 4, 20) << 6
                                                << QStringList{"Dec 2010", "Jan 2011", "Feb 2011", "Mar 2011", "Apr 2011"};
        QTest::newRow("quarters") << Ms(2010, 2, 1) << Ms(2011, 2, 1) << 4
                                  << QStringList{"Apr 2010", "Jul 2010", "Oct 2010", "Jan 2011"};
        QTest::newRow("years") << Ms(2009, 6, 1) << Ms(2014, 6, 1) << 5
                               << QStringList{"2010", "2011", "2012", "2013", "2014"};
        // 55 years with at most 4 ticks need a step of 20 years. The ticks fall on multiples of
        // 20, which makes three labels.
        QTest::newRow("decades of years") << Ms(1975, 1, 1) << Ms(2030, 1, 1) << 4
                                          << QStringList{"1980", "2000", "2020"};
    }

    void labelsReadFromSecondsToYears()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, maxTicks);
        QFETCH(QStringList, labels);
        // The labels depend on the whole tick set, not just the tick's own time. That is why each
        // label is made from the ticks and its index.
        const TimeAxisTicks ticks = CalendarTicks(from, to, maxTicks);
        QStringList made;
        for (std::size_t k = 0; k < ticks.ticks.size(); ++k) made << TimeTickLabel(ticks, k, FixedLocale());
        QCOMPARE(made, labels);
        // In every row, the number of ticks stays within the budget.
        QVERIFY(int(ticks.ticks.size()) <= maxTicks);
    }

    // Both an en dash and a hyphen separate the ends, and record numbers also accept two dots. A
    // later end written first is read back in order. One end alone, text without a date, or two
    // equal ends are rejected.
    void theRangeIsWrittenAndReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("named");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("as written") << QStringLiteral("19.12.2010 14:33:12 \u2013 19.12.2010 15:00:00") << true << true
                                    << Ms(2010, 12, 19, 14, 33, 12) << Ms(2010, 12, 19, 15);
        QTest::newRow("a hyphen, dates alone, the later first")
            << "20.12.2010 - 19.12.2010" << true << true << Ms(2010, 12, 19) << Ms(2010, 12, 20);
        QTest::newRow("record numbers with two dots") << "12..40" << false << true << 12.0 << 40.0;
        QTest::newRow("one end only") << "19.12.2010 14:33:12" << true << false << 0.0 << 0.0;
        QTest::newRow("no date") << "yesterday - today" << true << false << 0.0 << 0.0;
        QTest::newRow("an empty range") << "5 - 5" << false << false << 0.0 << 0.0;
    }

    void theRangeIsWrittenAndReadBack()
    {
        QFETCH(QString, text);
        QFETCH(bool, time);
        QFETCH(bool, named);
        QFETCH(double, from);
        QFETCH(double, to);
        double readFrom = 0.0, readTo = 0.0;
        // The ends read are checked only when parsing succeeds. The rows that are rejected stop
        // here.
        QCOMPARE(ParseRangeText(text, time, FixedLocale(), &readFrom, &readTo), named);
        if (!named) return;
        QCOMPARE(readFrom, from);
        QCOMPARE(readTo, to);
        // What is written reads back the same.
        double again = 0.0, againTo = 0.0;
        // Whatever RangeText writes for a range must parse back to the same two ends on the same
        // kind of axis.
        QVERIFY(ParseRangeText(RangeText(from, to, time, FixedLocale()), time, FixedLocale(), &again, &againTo));
        QCOMPARE(again, from);
        QCOMPARE(againTo, to);
    }
};

QTEST_APPLESS_MAIN(TimeLabelsTest)
#include "time_labels_test.moc"
