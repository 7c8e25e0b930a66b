// The window showing the shipped sample capture, saved as a picture (the README's screenshot).
#include "main_window.h"

#include "decode_run.h"
#include "entry_chart.h"

#include "screenshot_support.h"
#include "test_locales.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QtTest>

using namespace qav1;
using qav1::testsupport::FixedLocale;

// Decodes the sample capture, puts a main window in the state an Open of it leaves, checks it and
// saves its picture.
class WindowScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void windowShowsADecodedCapture()
    {
        const QString capturePath = QStringLiteral(QAV1_SAMPLE_CAPTURE);
        DecoderState decoder;
        // Fills decoder.records from the capture; the window below shows them from there.
        const RunResult result = testsupport::DecodeWithoutExport(decoder, capturePath);
        QCOMPARE(result.outcome, RunOutcome::Completed);
        const int records = int(result.recordCount);
        // More than one record, so the counter and chart checks are not met trivially.
        QVERIFY(records > 1);

        MainWindow window(decoder.records, FixedLocale());
        window.ApplyCatalogueCaptions();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // What the window shows at the end of an "Open" of this capture.
        window.SetStatusText(capturePath);
        window.Navigator()->setEnabled(true);
        window.WriteCounter(window.Navigator()->value());
        window.Navigator()->setMaximum(int(decoder.records.Count()));
        // Entry 38 is chosen and plotted; its value box is the one checked for the highlight
        // below.
        window.ChooseEntry(38);
        window.ShowRecord(1);
        window.PlotEntry(38);
        QCoreApplication::processEvents();

        QCOMPARE(window.Counter()->text(), QStringLiteral("#1 / %1").arg(records));
        QCOMPARE(window.Chart()->RowCount(), records);
        QVERIFY(!window.ValueText(1).isEmpty());

        const QImage picture = window.grab().toImage();
        // The grab is in device pixels, so 802 by 791 plus the menu bar's height is scaled by the
        // ratio.
        QCOMPARE(picture.size(), QSize(802, 791 + window.menuBar()->height()) * picture.devicePixelRatio());
        // The chosen entry's box is light yellow in the picture.
        const QLineEdit* box = window.ValueBox(38);
        // A point near the box's right end at mid height, mapped into window coordinates to index
        // the grabbed picture.
        const QPoint inside = box->mapTo(&window, QPoint(box->width() - 4, box->height() / 2));
        QCOMPARE(picture.pixelColor(inside), QColor(255, 255, 192));

        // Returns an error text, empty when there is none, and the test reports that text.
        const QString failure = testsupport::SaveScreenshotWhenAsked(picture, QStringLiteral("screenshot.png"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_MAIN(WindowScreenshotTest)
#include "window_screenshot_test.moc"
