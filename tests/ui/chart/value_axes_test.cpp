// The value axes of a chart of several entries: which unit goes where, the power of ten an
// axis writes once, its title, and the numbers in the window's locale.
#include "value_axes.h"

#include "test_locales.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace qav1;
using qav1::testsupport::FixedLocale;

// Data-driven Qt tests for the helpers behind a chart's value axes. Each `_data` slot declares
// columns and adds named rows, and its twin slot fetches one row per run and compares a single
// function's result with that row. The helpers covered are: the axis plan for the series' units,
// the power of ten taken out of an axis range, the axis title, and number formatting per
// `RenderLocale`. The metatype declarations let `std::vector` and `RenderLocale` values be stored
// in `QTest` columns.
Q_DECLARE_METATYPE(std::vector<QString>)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(qav1::RenderLocale)

class ValueAxesTest : public QObject {
    Q_OBJECT

private slots:
    void seriesOfOneUnitShareAnAxisAndTwoAreOnView_data()
    {
        QTest::addColumn<std::vector<QString>>("seriesUnits");
        QTest::addColumn<QString>("chosenLeft");
        QTest::addColumn<QString>("chosenRight");
        // `units` holds each distinct unit once, in order of first appearance, and `unitOfSeries`
        // indexes into it per series; for example `{"V","mA","V"}` gives units `{"V","mA"}` and
        // indexes `{0,1,0}`.
        QTest::addColumn<std::vector<QString>>("units");
        QTest::addColumn<std::vector<int>>("unitOfSeries");
        // `left` and `right` are indexes into `units`, and -1 means that side has no axis.
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        using Units = std::vector<QString>;
        using Indexes = std::vector<int>;
        QTest::newRow("no series") << Units{} << QString() << QString() << Units{} << Indexes{} << -1 << -1;
        QTest::newRow("one unit") << Units{"V"} << QString() << QString() << Units{"V"} << Indexes{0} << 0 << -1;
        QTest::newRow("one unit, three series")
            << Units{"V", "V", "V"} << QString() << QString() << Units{"V"} << Indexes{0, 0, 0} << 0 << -1;
        QTest::newRow("two units: one each side")
            << Units{"V", "mA", "V"} << QString() << QString() << Units{"V", "mA"} << Indexes{0, 1, 0} << 0 << 1;
        QTest::newRow("three units: the first two on view")
            << Units{"V", "mA", "degC"} << QString() << QString() << Units{"V", "mA", "degC"} << Indexes{0, 1, 2} << 0
            << 1;
        QTest::newRow("three units: the user's right")
            << Units{"V", "mA", "degC"} << QString() << "degC" << Units{"V", "mA", "degC"} << Indexes{0, 1, 2} << 0 << 2;
        QTest::newRow("three units: the user's two")
            << Units{"V", "mA", "degC"} << "degC" << "mA" << Units{"V", "mA", "degC"} << Indexes{0, 1, 2} << 2 << 1;
        // Choosing `V` (index 0) for the right takes the left's default, so the left moves on to
        // the next unit, index 1.
        QTest::newRow("the right chosen as the first unit pushes the left on")
            << Units{"V", "mA", "degC"} << QString() << "V" << Units{"V", "mA", "degC"} << Indexes{0, 1, 2} << 1 << 0;
        // A chosen unit that no series carries is ignored, so the plan falls back to the first two
        // units, 0 and 1.
        QTest::newRow("a chosen unit no series has any more")
            << Units{"V", "mA"} << "degC" << "degC" << Units{"V", "mA"} << Indexes{0, 1} << 0 << 1;
        // When one unit is chosen for both sides, the expected plan puts it on the left (1) and
        // the first unit on the right (0).
        QTest::newRow("the same unit chosen for both sides")
            << Units{"V", "mA", "degC"} << "mA" << "mA" << Units{"V", "mA", "degC"} << Indexes{0, 1, 2} << 1 << 0;
        // An empty unit string counts as a distinct unit, so two unitless series share index 0.
        QTest::newRow("no unit is a unit of its own")
            << Units{"", "V", ""} << QString() << QString() << Units{"", "V"} << Indexes{0, 1, 0} << 0 << 1;
    }

    void seriesOfOneUnitShareAnAxisAndTwoAreOnView()
    {
        QFETCH(std::vector<QString>, seriesUnits);
        QFETCH(QString, chosenLeft);
        QFETCH(QString, chosenRight);
        QFETCH(std::vector<QString>, units);
        QFETCH(std::vector<int>, unitOfSeries);
        QFETCH(int, left);
        QFETCH(int, right);
        const ValueAxesPlan plan = PlanValueAxes(seriesUnits, chosenLeft, chosenRight);
        QCOMPARE(plan.units, units);
        QCOMPARE(plan.unitOfSeries, unitOfSeries);
        QCOMPARE(plan.left, left);
        QCOMPARE(plan.right, right);
    }

    void largeAndSmallMagnitudesAreWrittenOnce_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("exponent");
        // The exponents expected here are all multiples of three, and the larger magnitude of
        // `low` and `high` decides.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("ordinary values") << -25.46 << 60.0 << 0;
        QTest::newRow("zero") << 0.0 << 0.0 << 0;
        // These rows pin the upper edge: 999999 keeps exponent 0, while 1e6 gives 6.
        QTest::newRow("just below a million") << 0.0 << 999999.0 << 0;
        QTest::newRow("a million") << 0.0 << 1e6 << 6;
        QTest::newRow("five billion") << 0.0 << 5e9 << 9;
        QTest::newRow("the larger magnitude counts, negative too") << -5e9 << 1.0 << 9;
        QTest::newRow("forty digits") << 1e39 << 9.99e39 << 39;
        QTest::newRow("a thousandth") << 0.0 << 1e-3 << 0;
        // These rows pin the lower edge: 1e-3 keeps exponent 0, while 9.9e-4 already gives -6.
        QTest::newRow("just below a thousandth") << 0.0 << 9.9e-4 << -6;
        QTest::newRow("twenty millionths") << 1e-5 << 2e-5 << -6;
        QTest::newRow("a billionth") << 1e-9 << 1e-9 << -9;
        // A NaN range gets exponent 0, so no factor is written.
        QTest::newRow("not a number") << nan << nan << 0;
    }

    void largeAndSmallMagnitudesAreWrittenOnce()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, exponent);
        QCOMPARE(AxisExponent(low, high), exponent);
    }

    void theTitleGivesTheFactorAndTheUnit_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("exponent");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("title");
        QTest::newRow("unit alone") << "Gauss" << 0 << QStringList{"PNI Mag X"} << "Gauss";
        // The factor is written as ×10 with a superscript exponent and then the unit, separated by
        // a space.
        QTest::newRow("billions of a unit") << "dBm" << 9 << QStringList{"UHF RSSI"} << QStringLiteral("×10⁹ dBm");
        QTest::newRow("millionths, no unit") << "" << -6 << QStringList{"A"} << QStringLiteral("×10⁻⁶");
        QTest::newRow("two-digit exponent") << "" << 39 << QStringList{"A"} << QStringLiteral("×10³⁹");
        // With neither a unit nor an exponent, the title becomes the series labels joined by ", ".
        QTest::newRow("neither: the labels") << "" << 0 << QStringList{"UHF #RX", "UHF #TX"} << "UHF #RX, UHF #TX";
    }

    void theTitleGivesTheFactorAndTheUnit()
    {
        QFETCH(QString, unit);
        QFETCH(int, exponent);
        QFETCH(QStringList, labels);
        QFETCH(QString, title);
        QCOMPARE(ValueAxisTitle(unit, exponent, labels), title);
        // An exponent of 0 writes no factor text at all; this holds for every row.
        QCOMPARE(ExponentText(0), QString());
    }

    void numbersTakeTheWindowsDecimalSeparatorWithoutGrouping_data()
    {
        QTest::addColumn<RenderLocale>("locale");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("compact");
        // `FixedLocale` sets only the decimal separator, while the named locales come from the
        // test support.
        QTest::newRow("point") << FixedLocale(u'.') << "123456.5" << "-0.42";
        QTest::newRow("comma") << FixedLocale(u',') << "123456,5" << "-0,42";
        QTest::newRow("German") << testsupport::German() << "123456,5" << "-0,42";
        QTest::newRow("American") << testsupport::American() << "123456.5" << "-0.42";
    }

    void numbersTakeTheWindowsDecimalSeparatorWithoutGrouping()
    {
        QFETCH(RenderLocale, locale);
        QFETCH(QString, number);
        QFETCH(QString, compact);
        // Even locales that normally group thousands must print 123456 without a group separator.
        QCOMPARE(AxisNumberLocale(locale).toString(123456.5, 'f', 1), number);
        // The compact form keeps the minus sign and the leading zero and uses the locale's
        // separator.
        QCOMPARE(CompactNumber(-0.42, locale), compact);
    }
};


QTEST_APPLESS_MAIN(ValueAxesTest)
#include "value_axes_test.moc"
