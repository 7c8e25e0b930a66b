// The series of a chart of several entries: which entries a Ctrl+click leaves charted, and
// how each series is told apart.
#include "chart_series.h"

#include <QtTest>

#include <cmath>
#include <set>
#include <vector>

using namespace qav1;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// The contrast ratio of two colours, as the accessibility guidelines define it.
double Luminance(const QColor& colour)
{
    // Linearises one sRGB channel in 0..1: values at or below 0.03928 scale straight by 1/12.92,
    // the rest follow the 2.4 power curve; white's channels give 1.0, so white's luminance is 1.0.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // Lighter over darker, so the argument order does not matter; white against black gives (1 +
    // 0.05) / (0 + 0.05) = 21, the top of the 1 to 21 range.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class ChartSeriesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the charted entries, the Ctrl+clicked entry and the expected result: a new
    // entry is appended last, a charted one is removed with the rest keeping their order, the only
    // entry stays, and a chart of eight takes no ninth but can still lose one.
    void ctrlClickAddsOrTakesAway_data()
    {
        QTest::addColumn<std::vector<int>>("charted");
        QTest::addColumn<int>("entry");
        QTest::addColumn<std::vector<int>>("after");
        using Entries = std::vector<int>;
        QTest::newRow("onto an empty chart") << Entries{} << 38 << Entries{38};
        QTest::newRow("a second entry goes last") << Entries{38} << 12 << Entries{38, 12};
        QTest::newRow("a charted one is taken away") << Entries{38, 12, 40} << 12 << Entries{38, 40};
        QTest::newRow("the first one too") << Entries{38, 12} << 38 << Entries{12};
        QTest::newRow("never the only one") << Entries{38} << 38 << Entries{38};
        QTest::newRow("the eighth") << Entries{4, 5, 6, 7, 8, 9, 10} << 11 << Entries{4, 5, 6, 7, 8, 9, 10, 11};
        QTest::newRow("no ninth") << Entries{4, 5, 6, 7, 8, 9, 10, 11} << 12 << Entries{4, 5, 6, 7, 8, 9, 10, 11};
        QTest::newRow("a full chart still gives one up")
            << Entries{4, 5, 6, 7, 8, 9, 10, 11} << 7 << Entries{4, 5, 6, 8, 9, 10, 11};
    }

    void ctrlClickAddsOrTakesAway()
    {
        QFETCH(std::vector<int>, charted);
        QFETCH(int, entry);
        QFETCH(std::vector<int>, after);
        // ToggledEntries works on the plain list, so no chart or window is needed.
        QCOMPARE(ToggledEntries(charted, entry), after);
    }

    void everySlotHasItsOwnColourAndDashes()
    {
        std::set<QRgb> light, dark;
        std::set<QList<qreal>> dashes;
        // Sets collect each slot's values; a set as large as kMostSeries means no two slots share
        // a light colour, a dark colour or a dash pattern.
        for (int slot = 0; slot < kMostSeries; ++slot) {
            light.insert(StyleOfSlot(slot).light.rgb());
            dark.insert(StyleOfSlot(slot).dark.rgb());
            dashes.insert(StyleOfSlot(slot).dashes);
            QCOMPARE(SeriesPen(slot, false).color(), StyleOfSlot(slot).light);
            QCOMPARE(SeriesPen(slot, true).color(), StyleOfSlot(slot).dark);
            // A slot draws solid exactly when it has no dash pattern.
            QCOMPARE(SeriesPen(slot, false).style() == Qt::SolidLine, StyleOfSlot(slot).dashes.isEmpty());
        }
        QCOMPARE(int(light.size()), kMostSeries);
        QCOMPARE(int(dark.size()), kMostSeries);
        // Told apart without colour: every slot dashes its own way.
        QCOMPARE(int(dashes.size()), kMostSeries);
        // The first series keeps the solid line the chart has always drawn.
        QCOMPARE(StyleOfSlot(0).light, QColor(0, 0, 160));
        QVERIFY(StyleOfSlot(0).dashes.isEmpty());
    }

    void everyColourReadsOnItsChartsFace_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("face");
        // The faces of the light and of the dark chart theme.
        QTest::newRow("light") << false << QColor(Qt::white);
        QTest::newRow("dark") << true << QColor(0x2e, 0x30, 0x3a);
    }

    void everyColourReadsOnItsChartsFace()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, face);
        for (int slot = 0; slot < kMostSeries; ++slot) {
            const QColor colour = dark ? StyleOfSlot(slot).dark : StyleOfSlot(slot).light;
            // Every slot's colour for that theme must reach a ratio of 3 against the chart's face;
            // the message names the slot and its ratio.
            QVERIFY2(Contrast(colour, face) >= 3.0,
                     qPrintable(QStringLiteral("slot %1: %2").arg(slot).arg(Contrast(colour, face))));
        }
    }
};

// Runs without an application object, so the style and toggle functions under test must work
// without one.
QTEST_APPLESS_MAIN(ChartSeriesTest)
#include "chart_series_test.moc"
