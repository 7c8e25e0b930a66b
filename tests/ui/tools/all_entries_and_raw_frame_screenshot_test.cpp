// "All Entries" and "Raw Frame" on the shipped sample capture, side by side in one picture
// (the README's second screenshot).
#include "all_entries_window.h"
#include "decode_run.h"
#include "main_window.h"
#include "raw_frame_window.h"
#include "tool_windows.h"

#include "screenshot_support.h"
#include "test_locales.h"

#include <QPainter>
#include <QTableView>
#include <QtTest>

using namespace qav1;
using qav1::testsupport::FixedLocale;

class AllEntriesAndRawFrameScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void bothWindowsShowRecordOne()
    {
        const QString capturePath = QStringLiteral(QAV1_SAMPLE_CAPTURE);
        DecoderState decoder;
        RawFrameStore frames;
        const RunResult result = testsupport::DecodeWithoutExport(decoder, capturePath, &frames);
        QCOMPARE(result.outcome, RunOutcome::Completed);
        QVERIFY(frames.FramesKept() == result.recordCount);

        MainWindow window(decoder.records, FixedLocale());
        window.ApplyCatalogueCaptions();
        const TableRecords shown(decoder.records, &frames);
        ToolWindows views(window, shown, [] { return false; }, FixedLocale());
        window.ShowRecord(1);
        AllEntriesWindow* entries = views.ShowAllEntries();
        RawFrameWindow* frame = views.ShowRawFrame();
        // Entry 56 chosen in the table: its two bytes are highlighted in the dump.
        QTableView* table = entries->Table();
        const QModelIndex row = table->model()->index(AllEntriesModel::RowOf(56), AllEntriesModel::Label);
        table->setCurrentIndex(row);
        table->scrollTo(row, QAbstractItemView::PositionAtCenter);
        QVERIFY(frame->Model().IsHighlighted(153));
        QVERIFY(QTest::qWaitForWindowExposed(entries));
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // At the size they ask for, as a desktop's screen gives it: the test's screen is
        // smaller, and fitted to it they would scroll.
        entries->resize(entries->sizeHint());
        frame->resize(frame->sizeHint());
        QCoreApplication::processEvents();

        const QImage left = entries->grab().toImage();
        const QImage right = frame->grab().toImage();
        constexpr int kGap = 16;
        QImage picture(left.width() + kGap + right.width(), std::max(left.height(), right.height()),
                       QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.drawImage(0, 0, left);
            painter.drawImage(left.width() + kGap, 0, right);
        }

        const QString failure = testsupport::SaveScreenshotWhenAsked(picture, QStringLiteral("view-windows.png"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_MAIN(AllEntriesAndRawFrameScreenshotTest)
#include "all_entries_and_raw_frame_screenshot_test.moc"
