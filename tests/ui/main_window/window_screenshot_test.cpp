// The window showing the shipped sample capture, large, with four entries on the chart, saved
// as a picture (the README's screenshot),
// and the same with the example limits on a record with yellow and red values, in a light
// and a dark colour scheme (the README's limits pictures).
#include "main_window.h"

#include "decode_run.h"
#include "entry_chart.h"
#include "limits_file.h"

#include "screenshot_support.h"
#include "test_locales.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>
#include <QScrollBar>
#include <QtTest>

using namespace qav1;
using qav1::testsupport::DarkScheme;
using qav1::testsupport::FixedLocale;

class WindowScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void windowShowsADecodedCapture_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QColor>("chosenBox");
        QTest::addColumn<QColor>("otherBox");
        // Light: light yellow on white. Dark: the amber highlight on the scheme's base.
        QTest::newRow("light scheme") << false << QStringLiteral("screenshot.png") << QColor(255, 255, 192)
                                      << QColor(255, 255, 255);
        QTest::newRow("dark scheme") << true << QStringLiteral("screenshot-dark.png") << QColor(92, 80, 24)
                                     << QColor(35, 35, 35);
    }

    void windowShowsADecodedCapture()
    {
        QFETCH(bool, dark);
        QFETCH(QString, fileName);
        QFETCH(QColor, chosenBox);
        QFETCH(QColor, otherBox);
        const QPalette before = QApplication::palette();
        if (dark) QApplication::setPalette(DarkScheme());
        const QString capturePath = QStringLiteral(QAV1_SAMPLE_CAPTURE);
        DecoderState decoder;
        const RunResult result = testsupport::DecodeWithoutExport(decoder, capturePath);
        QCOMPARE(result.outcome, RunOutcome::Completed);
        const int records = int(result.recordCount);
        QVERIFY(records > 1);

        MainWindow window(decoder.records, FixedLocale());
        window.ApplyCatalogueCaptions();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // What the window shows at the end of an "Open" of the shipped example.
        window.SetStatusText(QStringLiteral("examples/sample.kss"));
        window.ShowDecodedCapture(int(decoder.records.Count()));  // entry 38 and record 1
        // A window as large as a 1600×900 screen holds, with the chart of four entries in
        // three units.
        for (const int entry : {39, 123, 13}) QVERIFY(window.AddToChart(entry));
        const QSize large(1600, 900 - 30);
        window.resize(large);
        QTRY_COMPARE(window.size(), large);
        QCoreApplication::processEvents();

        QCOMPARE(window.Counter()->text(), QStringLiteral("#1 / %1").arg(records));
        QCOMPARE(window.Chart()->RowCount(), records);
        QCOMPARE(window.Chart()->SeriesCount(), 4);
        QVERIFY(!window.ValueText(1).isEmpty());

        const QImage picture = window.grab().toImage();
        QCOMPARE(picture.size(), large * picture.devicePixelRatio());
        // The chosen entry's box stands out from the others in the picture.
        const auto colourAt = [&](int entry) {
            const QLineEdit* box = window.ValueBox(entry);
            return picture.pixelColor(box->mapTo(&window, QPoint(box->width() - 4, box->height() / 2)));
        };
        QCOMPARE(colourAt(38), chosenBox);
        QCOMPARE(colourAt(39), otherBox);

        const QString failure = testsupport::SaveScreenshotWhenAsked(picture, fileName);
        QApplication::setPalette(before);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void windowShowsValuesOutsideTheirLimits_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("light scheme") << false << QStringLiteral("limits-light.png");
        QTest::newRow("dark scheme") << true << QStringLiteral("limits-dark.png");
    }

    void windowShowsValuesOutsideTheirLimits()
    {
        QFETCH(bool, dark);
        QFETCH(QString, fileName);
        const QPalette before = QApplication::palette();
        if (dark) QApplication::setPalette(DarkScheme());
        const QString capturePath = QStringLiteral(QAV1_SAMPLE_CAPTURE);
        DecoderState decoder;
        QCOMPARE(testsupport::DecodeWithoutExport(decoder, capturePath).outcome, RunOutcome::Completed);
        auto read = ReadLimitsFile(QAV1_EXAMPLE_LIMITS);
        QVERIFY(std::holds_alternative<LimitsTable>(read));
        const LimitsTable limits = std::get<LimitsTable>(read);

        MainWindow window(decoder.records, FixedLocale());
        window.ApplyCatalogueCaptions();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Record 5 of the sample: 3_3v_current_eps and batt_voltage yellow, uhf_rssi red;
        // the chart shows batt_voltage with its four limits.
        window.SetLimits(&limits);
        // The path as a user who opened the shipped example would see it.
        window.SetStatusText(QStringLiteral("examples/sample.kss"));
        window.SetStatusNote(QStringLiteral("limits: 14 records outside, 6 red"));
        window.ShowDecodedCapture(int(decoder.records.Count()));
        window.ChooseEntry(123);
        window.Navigator()->setValue(5);
        QCoreApplication::processEvents();
        QCOMPARE(window.Counter()->text(), QStringLiteral("#5 / 25"));

        const QImage picture = window.grab().toImage();
        // The boxes keep their classes' colours in either scheme.
        const auto colourAt = [&](int entry) {
            const QLineEdit* box = window.ValueBox(entry);
            return picture.pixelColor(box->mapTo(&window, QPoint(box->width() - 4, box->height() / 2)));
        };
        QCOMPARE(colourAt(10), QColor(255, 196, 0));
        QCOMPARE(colourAt(34), QColor(192, 0, 0));
        QCOMPARE(colourAt(123), QColor(255, 196, 0));
        // A box inside its limits is on the scheme's base colour.
        QCOMPARE(colourAt(13), dark ? QColor(35, 35, 35) : QColor(255, 255, 255));
        QCOMPARE(window.Chart()->LimitLines().size(), std::size_t{4});

        const QString failure = testsupport::SaveScreenshotWhenAsked(picture, fileName);
        QApplication::setPalette(before);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

};

QTEST_MAIN(WindowScreenshotTest)
#include "window_screenshot_test.moc"
