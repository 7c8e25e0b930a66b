// The window showing the shipped sample capture, saved as a picture (the README's screenshot).
#include "main_window.h"

#include "decode_run.h"
#include "entry_chart.h"

#include "fixed_render_locale.h"
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QtTest>

using namespace qav1;
using qav1::uitest::FixedLocale;

class WindowScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void windowShowsADecodedCapture()
    {
        const QString capturePath = QStringLiteral(QAV1_SAMPLE_CAPTURE);
        DecoderState decoder;
        const RunResult result = DecodeRun(
            decoder, capturePath.toStdString(), [] { return YieldAnswer::Continue; },
            [](const std::string&, const RecordTable&, const ExportContext&) { return ExportOutcome{}; }, [](const UserMessage&) {});
        QCOMPARE(result.outcome, RunOutcome::Completed);
        const int records = int(result.recordCount);
        QVERIFY(records > 1);

        Form1 form(decoder.records, FixedLocale());
        form.ApplyCatalogueCaptions();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // What the window shows at the end of an "Open" of this capture.
        form.SetStatusText(capturePath);
        form.HScroll1()->setEnabled(true);
        form.WriteCounter(form.HScroll1()->value());
        form.HScroll1()->setMaximum(int(decoder.records.Count()));
        form.ChooseEntry(38);
        form.ShowRecord(1);
        form.PlotEntry(38);
        QCoreApplication::processEvents();

        QCOMPARE(form.Text2()->text(), QStringLiteral("#1 / %1").arg(records));
        QCOMPARE(form.MSChart1()->RowCount(), records);
        QVERIFY(!form.ValueText(1).isEmpty());

        const QImage picture = form.grab().toImage();
        QCOMPARE(picture.size(), QSize(802, 791 + form.menuBar()->height()) * picture.devicePixelRatio());
        // The chosen entry's box is light yellow in the picture.
        const QLineEdit* box = form.Text1(38);
        const QPoint inside = box->mapTo(&form, QPoint(box->width() - 4, box->height() / 2));
        QCOMPARE(picture.pixelColor(inside), QColor(255, 255, 192));

        // The picture is saved only when asked for, so that running the tests writes nothing
        // anywhere, in the source tree least of all.
        const QByteArray folderSetting = qgetenv("QAV1_SCREENSHOT_DIR");
        if (folderSetting.isEmpty()) return;
        const QDir target(QString::fromLocal8Bit(folderSetting));
        QVERIFY(target.exists());
        const QString path = target.filePath(QStringLiteral("screenshot.png"));
        QVERIFY2(picture.save(path), qPrintable(path));
        qInfo("window picture saved to %s", qPrintable(path));
    }
};

QTEST_MAIN(WindowScreenshotTest)
#include "window_screenshot_test.moc"
