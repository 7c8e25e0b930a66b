// "Open", "Exit" and "Write TLM File" end to end through the main window, with captures
// made by the frame builder and a file chooser that answers for the user.
#include "open_command.h"

#include "capture_generator.h"
#include "entry_chart.h"
#include "frame_builder.h"
#include "info_window.h"
#include "main_window.h"
#include "program_commands.h"

#include "test_files.h"
#include "window_fixtures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qav1;
using namespace qav1::testsupport;

namespace {

// Value boxes are checked against these two colours: the box of the entry being charted is light
// yellow, and every other box is white.
const QColor kWhite(255, 255, 255);
const QColor kLightYellow(255, 255, 192);

// Three beacon frames, one second apart on the flight computer's clock from
// 19.12.2010 14:33:12, with entries 38, 39, 146 and 147 set to known raw values.
std::vector<std::uint8_t> ThreeRecordCapture()
{
    // Beacons are appended back to back, each wrapped as a KISS frame, so the capture is exactly
    // three frames with nothing between them.
    std::vector<std::uint8_t> capture;
    for (int r = 0; r < 3; ++r) {
        BeaconFrameBuilder frame;
        // Record r = 0, 1, 2 lands 60 seconds apart (14:33:12, 14:34:12, 14:35:12), and offset 33
        // carries 90061 + r. For record 2 that is 90062 = 86400 + 3600 + 60 + 2, which the report
        // below shows as "1d 01:01:02".
        frame.S32(29, 1292769192 + 60 * r)
            .S32(33, 90061 + r)
            .S32(37, 7)
            .S16(117, 781)   // PNI Mag X: 781 * 2048 / 3124 / 512 = 1
            .S16(119, -781)  // PNI Mag Y: -1
            .Byte(244, 12)
            .Byte(245, 250);  // FCPU Temp Sensor: 0.25
        Append(capture, frame.Kiss());
    }
    return capture;
}

// Builds the space padding that fills out the report's fixed-width columns in the expected lines.
QByteArray Spaces(int n) { return QByteArray(n, ' '); }

// Splits on LF and requires every line to end in CR, returning the lines without their CR. A
// trailing empty piece left by the final newline is dropped first. Any bare LF gives an empty
// list, so a size check fails. For example, "a\r\nb\r\n" gives {"a","b"}, "a\nb\r\n" gives {}, and
// an empty file gives {}.
QList<QByteArray> CrLfLines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines) {
        if (!line.endsWith('\r')) return {};
        line.chop(1);
    }
    return lines;
}

// Runs check once the window next processes its events (inside a run, or inside a box).
void WhenEventsRun(std::function<void()> check) { QTimer::singleShot(0, std::move(check)); }

}  // namespace

// Each slot drives the real commands through the main window. It reads the window's widgets and
// the files written next to the capture, and never calls the decoder's internals except to compare
// chart values.
class OpenCommandTest : public ProgramTest {
    Q_OBJECT

private:
    MainWindow& Window() { return *window_; }
    // Both tests are needed: the attribute shows that a cursor was set on the window itself, and
    // only then does the shape tell whether the wait cursor is up.
    bool ShowsWaitCursor() { return window_->testAttribute(Qt::WA_SetCursor) && window_->cursor().shape() == Qt::WaitCursor; }

private slots:
    // A fresh program per slot, so a capture, chosen entry or queued chooser answer from one slot
    // never reaches the next.
    void init() { StartProgram(); }
    void cleanup() { EndProgram(); }

    void openPresentsRecordOneAndChartsEntry38()
    {
        const QString capture = WriteCapture(QStringLiteral("pass1.kss"), SampleCapture(25, 11));
        // Entry 27 is chosen before the open; after it, entry 38 is the one charted and 27's box
        // is back to white.
        Window().ChooseEntry(27);  // an earlier choice does not survive the "Open"
        Open(capture);

        QCOMPARE(ChosenPath(), capture);
        QCOMPARE(Window().StatusLine()->text(), capture);
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 25"));
        QScrollBar* navigator = Window().Navigator();
        QVERIFY(navigator->isEnabled());
        QCOMPARE(navigator->minimum(), 1);
        QCOMPARE(navigator->maximum(), 25);
        QCOMPARE(navigator->value(), 1);
        // Chart titles and captions are padded to 19 characters; here "PNI Mag X" has nine
        // characters and ten spaces.
        QCOMPARE(Window().ChartFrame()->title(), QStringLiteral("PNI Mag X          "));
        QCOMPARE(Window().ValueBox(38)->palette().color(QPalette::Base), kLightYellow);
        QCOMPARE(Window().ValueBox(27)->palette().color(QPalette::Base), kWhite);
        // Record 1 of the sample: the flight computer's clock starts at 01.01.2010 12:00:00.
        QCOMPARE(Window().ValueText(1), QStringLiteral("01.01.2010 12:00:00"));
        QCOMPARE(Window().ValueText(3), QStringLiteral("7"));

        EntryChart* chart = Window().Chart();
        QCOMPARE(chart->RowCount(), 25);
        // Chart rows are 1-based and must match entry 38 of the decoder's record slot with the
        // same number.
        for (int r = 1; r <= 25; ++r) QCOMPARE(chart->RowValue(r), decoder_->records.Slot(std::uint32_t(r)).values[38]);
        // The chart names a saved picture after the capture it shows.
        QString proposed;
        // A chooser that returns an empty path makes SaveAs give up and return false, while the
        // proposed name is still captured for the check.
        commands_->ChartPicture().SetFileChooser([&](QWidget*, const QString& proposal) {
            proposed = proposal;
            return QString();
        });
        QVERIFY(!commands_->ChartPicture().SaveAs());
        QCOMPARE(proposed, dir_->filePath(QStringLiteral("pass1-PNI Mag X.png")));

        const QList<QByteArray> csv = CrLfLines(Contents(dir_->filePath(QStringLiteral("pass1.csv"))));
        // One header line plus one line per record: 1 + 25 = 26.
        QCOMPARE(csv.size(), 26);
        QVERIFY(csv.first().startsWith("FCPU_Time;Error Status       ;"));
        // Once Open returns, the wait cursor is gone and Open can be given again.
        QVERIFY(!ShowsWaitCursor());
        QVERIFY(Window().Actions().open->isEnabled());
    }

    void navigatorAndTlmReportShowTheRecordOnDisplay()
    {
        const QString capture = WriteCapture(QStringLiteral("pass1.kss"), ThreeRecordCapture());
        Open(capture);
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 3"));
        QCOMPARE(Window().ValueText(1), QStringLiteral("19.12.2010 14:33:12"));

        Window().Navigator()->setValue(2);
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#2 / 3"));
        QCOMPARE(Window().ValueText(1), QStringLiteral("19.12.2010 14:34:12"));
        QCOMPARE(Window().ValueBox(38)->palette().color(QPalette::Base), kLightYellow);

        const QString report = dir_->filePath(QStringLiteral("pass1.tlm"));
        Window().Actions().writeTlm->trigger();
        QCOMPARE(Window().StatusLine()->text(), report + QStringLiteral(" written"));

        const QList<QByteArray> lines = CrLfLines(Contents(report));
        // The report has a fixed length of 78 CRLF lines for a beacon record.
        QCOMPARE(lines.size(), 78);
        QVERIFY(lines[0].startsWith("QAV Telemetry Decoder   "));
        QCOMPARE(lines[1], QByteArray(49, '='));
        QCOMPARE(lines[2], QByteArray("Satellite Time: 19.12.2010 14:34:12"));
        QCOMPARE(lines[3], QByteArray());
        // The first row's left column is blank, 52 spaces, so FCPU RTC Time stands alone in the
        // right column after " | ".
        QCOMPARE(lines[4], Spaces(52) + " |  FCPU RTC Time      " + Spaces(13) + "19.12.2010 14:34:12" + "s" + Spaces(7));
        QCOMPARE(lines[5], "PTB RTC Time       " + Spaces(13) + "1d 01:01:02" + "s" + Spaces(9) + " |  ResetCount         "
                               + Spaces(13) + "7" + Spaces(9) + "s" + Spaces(7));
        // 781 * 2048 / 3124 / 512 = 1, printed with two decimals; -781 gives -1.00.
        QCOMPARE(lines[23], "PNI Mag X          " + Spaces(13) + "1.00" + Spaces(6) + "Gauss" + Spaces(5)
                                + " |  PNI Mag Y          " + Spaces(13) + "-1.00" + Spaces(5) + "Gauss" + Spaces(3));
        QCOMPARE(lines[77], "PR Test Oscillator " + Spaces(13) + "12.00" + Spaces(5) + Spaces(10)
                                + " |  FCPU Temp Sensor   " + Spaces(13) + "0.25" + Spaces(6) + "C" + Spaces(7));
        // No Command Queue section appears in the report for these records.
        QVERIFY(!Contents(report).contains("Command Queue"));

        // Another record, another report in the same place.
        Window().Navigator()->setValue(3);
        Window().Actions().writeTlm->trigger();
        // A second report overwrites the same file, now with record 3's time.
        QCOMPARE(CrLfLines(Contents(report)).at(2), QByteArray("Satellite Time: 19.12.2010 14:35:12"));
    }

    void cancelledDialogForgetsThePathButKeepsTheRecords()
    {
        // With nothing ever opened, there is no path to name a report after.
        Window().Actions().writeTlm->trigger();
        QCOMPARE(Window().StatusLine()->text(), QStringLiteral("no input file"));

        const QString capture = WriteCapture(QStringLiteral("pass1.kss"), ThreeRecordCapture());
        Open(capture);
        Window().Navigator()->setValue(2);
        // An empty answer stands for a cancelled dialog. The chooser has been asked twice, once
        // for each Open.
        Open(QString());

        QCOMPARE(chooser_.calls, 2);
        QVERIFY(ChosenPath().isEmpty());
        QVERIFY(Window().StatusLine()->text().isEmpty());
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#2 / 3"));
        QCOMPARE(Window().ValueText(1), QStringLiteral("19.12.2010 14:34:12"));
        QCOMPARE(Window().Chart()->RowCount(), 3);
        QCOMPARE(Window().CaptionText(38), QStringLiteral("PNI Mag X          "));

        Window().Actions().writeTlm->trigger();
        QCOMPARE(Window().StatusLine()->text(), QStringLiteral("no input file"));
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("pass1.tlm"))));
    }

    // Nothing was open before, so the failed open has nothing to fall back to.
    void missingCaptureShowsOpenErrorWithTheNormalCursor()
    {
        const QString missing = dir_->filePath(QStringLiteral("missing.kss"));
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool waitCursorUnderBox = true;
        // Queued before Open, this fires inside the modal box's own event loop. It reads the box
        // and accepts it so that Open can return.
        WhenEventsRun([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            waitCursorUnderBox = ShowsWaitCursor();
            box->accept();
        });
        Open(missing);

        QCOMPARE(caption, QStringLiteral("Open Error"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(text, QStringLiteral("The following error with %1 occured: \r\nError # 2\r\nNo such file or directory").arg(missing));
        QVERIFY(!waitCursorUnderBox);
        QVERIFY(!ShowsWaitCursor());
        QVERIFY(Window().Actions().open->isEnabled());
        QCOMPARE(Window().StatusLine()->text(), missing + QStringLiteral("    (not opened: No such file or directory)"));
        // No capture was on display before: none is now.
        for (int i = 1; i <= 148; ++i) QVERIFY(Window().ValueText(i).isEmpty());
        QVERIFY(!Window().Navigator()->isEnabled());
        QVERIFY(Window().Counter()->text().isEmpty());
        QVERIFY(ChosenPath().isEmpty());
    }

    // A capture that cannot be opened leaves the capture on display whole: records,
    // navigator, counter, chart and the report's name; the status line says what could
    // not be opened and why, and after a while names the capture on display again.
    void failedOpenKeepsTheCaptureOnDisplay_data()
    {
        // An empty name opens the test folder itself, which fails with "Is a directory".
        QTest::addColumn<QString>("name");    // in the test's folder; empty: the folder itself
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << QString() << "Is a directory";
        QTest::newRow("a missing file") << "missing.kss" << "No such file or directory";
    }

    void failedOpenKeepsTheCaptureOnDisplay()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString capture = WriteCapture(QStringLiteral("pass1.kss"), ThreeRecordCapture());
        Open(capture);
        Window().Navigator()->setValue(2);
        Window().ChooseEntry(39);
        Window().StatusLine()->SetPassingTime(std::chrono::milliseconds(50));

        const QString bad = name.isEmpty() ? dir_->path() : dir_->filePath(name);
        // The box is accepted only if one is up, so the row passes whether or not this failure
        // shows a box.
        WhenEventsRun([] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        Open(bad);

        QCOMPARE(Window().StatusLine()->text(), bad + QStringLiteral("    (not opened: ") + reason + u')');
        QCOMPARE(ChosenPath(), capture);
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#2 / 3"));
        QVERIFY(Window().Navigator()->isEnabled());
        QCOMPARE(Window().Navigator()->maximum(), 3);
        QCOMPARE(Window().ValueText(1), QStringLiteral("19.12.2010 14:34:12"));
        QCOMPARE(Window().ChartFrame()->title(), QStringLiteral("PNI Mag Y          "));
        QCOMPARE(Window().Chart()->RowCount(), 3);
        // Entry 39, chosen above, is charted from the kept records: record 3 holds -781 at PNI Mag
        // Y, which is -1.0.
        QCOMPARE(Window().Chart()->RowValue(3), -1.0);
        QCOMPARE(Window().ValueBox(39)->palette().color(QPalette::Base), kLightYellow);
        QTRY_COMPARE(Window().StatusLine()->text(), capture);

        // The report is that of the record on display, next to its capture.
        Window().Actions().writeTlm->trigger();
        QCOMPARE(CrLfLines(Contents(dir_->filePath(QStringLiteral("pass1.tlm")))).at(2),
                 QByteArray("Satellite Time: 19.12.2010 14:34:12"));
    }

    // A capture without beacon frames is named as one on the status line, in the words of
    // qav1-decode with the bytes and frames read; its header-only export is written, and
    // a report asked for then is not, and says why.
    void captureWithoutBeaconsSaysSo_data()
    {
        // Each row gives the raw file contents and the count phrase the status line must end with.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("read");
        QTest::newRow("empty file") << QByteArray() << "0 bytes and 0 frames read";
        QTest::newRow("text file") << QByteArray("pass 1, 19.12.2010\n") << "19 bytes and 0 frames read";
        // A frame of two bytes, then a byte that no FEND closes.
        QTest::newRow("a frame that is no beacon") << QByteArray("\xC0\x01\x02\xC0\x41") << "5 bytes and 1 frames read";
    }

    void captureWithoutBeaconsSaysSo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, read);
        const QString capture = dir_->filePath(QStringLiteral("quiet.kss"));
        QVERIFY(WriteFile(capture, bytes));
        Open(capture);
        QCOMPARE(Window().StatusLine()->text(),
                 capture + QStringLiteral("    (no beacon frames found: is this a capture of the satellite's beacon? ") +
                     read + u')');
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#0 / 0"));
        // Only the header line is written, because there are no records.
        QCOMPARE(CrLfLines(Contents(dir_->filePath(QStringLiteral("quiet.csv")))).size(), 1);

        Window().Actions().writeTlm->trigger();
        const QString report = dir_->filePath(QStringLiteral("quiet.tlm"));
        // The report is named and refused because there are zero records, not because there is no
        // input file.
        QCOMPARE(Window().StatusLine()->text(), report + QStringLiteral(" not written: no record on display"));
        QVERIFY(!QFile::exists(report));
    }

    void captureWithoutBeaconsShowsNothing()
    {
        Open(WriteCapture(QStringLiteral("pass1.kss"), ThreeRecordCapture()));
        Window().Navigator()->setValue(3);

        std::vector<std::uint8_t> others;
        // A fixed seed makes the four non-beacon frames the same on every run.
        std::mt19937 random(5);
        for (int n = 0; n < 4; ++n) Append(others, KissFrame(OtherFrameContent(random)));
        Open(WriteCapture(QStringLiteral("quiet.kss"), others));

        // After three records were on display, a capture of other frames empties everything, with
        // no fallback to the records before.
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#0 / 0"));
        QVERIFY(!Window().Navigator()->isEnabled());
        for (int i = 1; i <= 148; ++i) QVERIFY2(Window().ValueText(i).isEmpty(), qPrintable(QString::number(i)));
        QCOMPARE(Window().Chart()->RowCount(), 0);
        // With zero rows the chart still keeps entry 38's title.
        QCOMPARE(Window().ChartFrame()->title(), QStringLiteral("PNI Mag X          "));
        QCOMPARE(CrLfLines(Contents(dir_->filePath(QStringLiteral("quiet.csv")))).size(), 1);

        // The next capture starts from record 1 again.
        Open(WriteCapture(QStringLiteral("again.kss"), ThreeRecordCapture()));
        // The navigator is re-enabled with minimum 1 and value 1, even though the last capture had
        // no records.
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 3"));
        QVERIFY(Window().Navigator()->isEnabled());
        QCOMPARE(Window().Navigator()->minimum(), 1);
        QCOMPARE(Window().Navigator()->value(), 1);
    }

    void laterOpenShowsRecordOneWhereverTheNavigatorWas()
    {
        Open(WriteCapture(QStringLiteral("long.kss"), SampleCapture(25, 3)));
        // Record 20 and entry 6 are chosen on the long capture; neither carries over to the next
        // one.
        Window().Navigator()->setValue(20);
        Window().ChooseEntry(6);
        Open(WriteCapture(QStringLiteral("short.kss"), ThreeRecordCapture()));

        QCOMPARE(Window().Navigator()->value(), 1);
        QCOMPARE(Window().Navigator()->maximum(), 3);
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 3"));
        QCOMPARE(Window().ValueText(1), QStringLiteral("19.12.2010 14:33:12"));
        QCOMPARE(Window().ValueBox(6)->palette().color(QPalette::Base), kWhite);
        QCOMPARE(Window().Chart()->RowCount(), 3);
        // Row 1 is PNI Mag X of the first record, 1.0, so the chart is back on entry 38.
        QCOMPARE(Window().Chart()->RowValue(1), 1.0);
    }

    void exportThatWouldReplaceTheCaptureIsReported()
    {
        // The capture itself ends in .csv, so its export would take the capture's own path; the
        // export is refused and the capture's bytes stay as they were.
        const QString capture = WriteCapture(QStringLiteral("pass1.csv"), ThreeRecordCapture());
        const QByteArray before = Contents(capture);
        Open(capture);
        QCOMPARE(Contents(capture), before);
        QVERIFY2(Window().StatusLine()->text().startsWith(capture + QStringLiteral("    (CSV export not written")),
                 qPrintable(Window().StatusLine()->text()));
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 3"));
    }

    void windowAnswersDuringARunButOpenDoesNotStartTwice()
    {
        // A zero interval lets the 400 records be read in many short batches, with events
        // processed between batches.
        commands_->Open().Pacer().SetInterval(std::chrono::nanoseconds(0));
        const QString capture = WriteCapture(QStringLiteral("pass1.kss"), SampleCapture(400, 9));
        // Two answers are queued, but the chooser is asked only once: the second Open, given
        // during the run, never reaches it.
        chooser_.answers << capture << capture;
        int checks = 0;
        // This fires during the first event processing inside the run, while fewer than 400
        // records have been read.
        WhenEventsRun([&] {
            ++checks;
            QVERIFY(commands_->Open().IsRunning());
            QVERIFY(!Window().Actions().open->isEnabled());
            QVERIFY(ShowsWaitCursor());
            QVERIFY(decoder_->records.Count() < 400);
            for (int i = 1; i <= 148; ++i) QVERIFY(Window().ValueText(i).isEmpty());
            Window().Actions().open->trigger();  // given anyway: starts nothing
            // Calling Run directly while running starts nothing either.
            commands_->Open().Run();
            Window().Actions().info->trigger();
            Window().ChooseEntry(6);
            QCOMPARE(Window().ChartFrame()->title(), Window().CaptionText(6));
        });
        Window().Actions().open->trigger();

        QCOMPARE(checks, 1);
        QCOMPARE(chooser_.calls, 1);
        // More than ten batches shows that the read was split and the window was answering between
        // batches.
        QVERIFY(commands_->Open().Pacer().Batches() > 10);
        QVERIFY(commands_->Windows().Info() != nullptr && commands_->Windows().Info()->isVisible());
        QVERIFY(Window().Actions().open->isEnabled());
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 400"));
        QCOMPARE(Window().ChartFrame()->title(), QStringLiteral("PNI Mag X          "));
        QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("pass1.csv"))));
    }

    void endingTheProgramDuringARunWritesNoExport_data()
    {
        // Each row ends the program mid-run a different way: through the Exit action or by closing
        // the window.
        QTest::addColumn<bool>("byExit");
        QTest::newRow("File > Exit") << true;
        QTest::newRow("closing the main window") << false;
    }

    void endingTheProgramDuringARunWritesNoExport()
    {
        QFETCH(bool, byExit);
        commands_->Open().Pacer().SetInterval(std::chrono::nanoseconds(0));
        Window().Actions().info->trigger();
        Window().Actions().boardLayout->trigger();
        const QString capture = WriteCapture(QStringLiteral("pass1.kss"), SampleCapture(400, 9));
        // Fires inside the run, while fewer than 400 records have been read.
        WhenEventsRun([&] {
            if (byExit)
                Window().Actions().exit->trigger();
            else
                Window().close();
        });
        Open(capture);

        // The run stops without finishing: fewer than 400 records and no CSV export.
        QVERIFY(!commands_->Open().IsRunning());
        QVERIFY(decoder_->records.Count() < 400);
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("pass1.csv"))));
        QVERIFY(!Window().isVisible());
        // The secondary windows are polled rather than checked once, since they may be torn down
        // after control returns.
        QTRY_VERIFY(commands_->Windows().Info() == nullptr && commands_->Windows().Layout() == nullptr);
        // The capture was closed: it can be replaced at once.
        QVERIFY(QFile::remove(capture));
    }

    // Last: it runs the application's event loop to its end.
    void exitDuringARunEndsTheEventLoop()
    {
        // The same fast pacing is used, so the run is still going when Exit is given.
        commands_->Open().Pacer().SetInterval(std::chrono::nanoseconds(0));
        Window().Actions().info->trigger();
        chooser_.answers << WriteCapture(QStringLiteral("pass1.kss"), SampleCapture(400, 9));
        bool exitGivenDuringRun = false;
        // The outer timer waits until exec below has started the event loop. The inner one is
        // queued before Open, so it fires inside the run.
        QTimer::singleShot(0, [&] {
            WhenEventsRun([&] {
                exitGivenDuringRun = commands_->Open().IsRunning();
                Window().Actions().exit->trigger();
            });
            Window().Actions().open->trigger();
        });
        QTimer watchdog;  // the program did not end
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(10000);
        // Exit must end the application's loop with code 0, and it must have been given while the
        // run was still going.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(exitGivenDuringRun);
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("pass1.csv"))));
    }
};

// QTEST_MAIN creates the application and runs the private slots in the order they are declared,
// which keeps the event-loop test last.
QTEST_MAIN(OpenCommandTest)
#include "open_command_test.moc"
