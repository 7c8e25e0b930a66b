// The chart of three entries in two units over a chosen span of the shipped sample capture
// (the README's tour picture).
#include "main_window.h"

#include "decode_run.h"
#include "entry_chart.h"

#include "screenshot_support.h"
#include "test_locales.h"

#include <QLineEdit>
#include <QValueAxis>
#include <QtTest>

using namespace qav1;
using qav1::testsupport::FixedLocale;

// Decodes the sample capture, charts three entries over records 5 to 20 and checks the chart's
// state before taking the picture, so a saved screenshot always shows a verified state.
class ChartSeriesScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void threeSeriesInTwoUnitsOverASpan()
    {
        const QString capturePath = QStringLiteral(QAV1_SAMPLE_CAPTURE);
        DecoderState decoder;
        const RunResult result = testsupport::DecodeWithoutExport(decoder, capturePath);
        QCOMPARE(result.outcome, RunOutcome::Completed);
        // Twenty records at least, so the span 5 to 20 typed below lies inside the data.
        QVERIFY(result.recordCount >= 20);

        MainWindow window(decoder.records, FixedLocale());
        window.ApplyCatalogueCaptions();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.SetStatusText(QStringLiteral("examples/sample.kss"));
        window.ShowDecodedCapture(int(decoder.records.Count()));
        // Two magnetometer axes in Gauss and the battery's voltage, records 5 to 20.
        window.ToggleChartedEntry(39);
        window.ToggleChartedEntry(123);
        EntryChart& chart = *window.Chart();
        // The typed range uses a plain hyphen; the check on the box's text below shows the chart
        // writes it back with an en dash.
        QVERIFY(chart.SetRangeText(QStringLiteral("5 - 20")));
        // Lets pending layout and repaint work run, so the checks and the grab see the updated
        // chart.
        QCoreApplication::processEvents();

        // Entry 38 is charted although no toggle here adds it, so it is charted by the time
        // ShowDecodedCapture returns; the toggled entries follow in the order they were added.
        QCOMPARE(chart.ChartedEntries(), (std::vector<int>{38, 39, 123}));
        QCOMPARE(chart.AxesPlan().units, (std::vector<QString>{QStringLiteral("Gauss"), QStringLiteral("V")}));
        // Series 2 is the volts series; as the second unit it gets an axis that is visible.
        QVERIFY(chart.ValueAxisOf(2)->isVisible());
        QCOMPARE(chart.View().xMin, 5.0);
        QCOMPARE(chart.View().xMax, 20.0);
        QCOMPARE(chart.RangeBox()->text(), QStringLiteral("5 \u2013 20"));

        const QImage picture = window.grab().toImage();
        const QString failure = testsupport::SaveScreenshotWhenAsked(picture, QStringLiteral("chart-series.png"));
        // The test fails with the returned text whenever it is not empty.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_MAIN(ChartSeriesScreenshotTest)
#include "chart_series_screenshot_test.moc"
