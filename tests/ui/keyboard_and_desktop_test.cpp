// The window driven from the keyboard (menus, shortcuts, the navigator's keys) and opened
// from the desktop (a dropped file, a capture named on the command line).
#include "main_window.h"

#include "decode_run.h"
#include "entry_chart.h"
#include "frame_builder.h"
#include "program_commands.h"
#include "record_navigator.h"
#include "start_options.h"

#include "window_fixtures.h"

#include <QAction>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace qav1;
using namespace qav1::testsupport;

namespace {

// n beacon frames; record r (from 1) has the reset count 100 + r.
std::vector<std::uint8_t> Capture(int n)
{
    // Builds a capture as a byte stream of n framed records, one after another.
    std::vector<std::uint8_t> bytes;
    for (int r = 1; r <= n; ++r) {
        BeaconFrameBuilder frame;
        // Each frame gets 32-bit fields at positions 29, 33 and 37; the field at 37 is 100 + r,
        // which the tests read back through ValueText(3).
        frame.S32(29, 1292769192 + r).S32(33, r).S32(37, 100 + r);
        Append(bytes, frame.Kiss());
    }
    return bytes;
}

// Drags the urls over the window and drops them; answers whether the window took the drag.
bool DropOn(QWidget& window, const QList<QUrl>& urls)
{
    // The mime data lives on the stack for the whole drag, because each event below holds a
    // pointer to it.
    QMimeData data;
    data.setUrls(urls);
    const QPoint where = window.rect().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    // A refused drag-enter ends the drag there, so no drop event is sent.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

}  // namespace

// Builds on ProgramTest, which provides window_, commands_, dir_ and chosenPath_ used below.
class KeyboardAndDesktopTest : public ProgramTest {
    Q_OBJECT

private:
    // Opens a capture of n records as a command-line start would, and waits for the run.
    void OpenRecords(int n)
    {
        // OpenCapture has finished the run by the time it returns, since the counter is checked
        // right after it; the file is always called pass.kss in dir_.
        commands_->Open().OpenCapture(WriteCapture(QStringLiteral("pass.kss"), Capture(n)));
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#1 / %1").arg(n));
    }

private slots:
    // The tests open captures without the dialog: the chooser has no answer.
    void init()
    {
        StartProgram();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Activating the window lets the key clicks sent to it reach its shortcuts.
        window_->activateWindow();
    }

    void cleanup() { EndProgram(); }

    void menusCarryMnemonicsAndShortcuts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        // The test platform's key scheme gives Ctrl+O and Ctrl+S and no key for Quit.
        QTest::newRow("Open") << "OpenAction" << "&Open" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("Exit") << "ExitAction" << "E&xit" << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::newRow("Write TLM File") << "WriteTlmAction" << "&Write TLM File" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("Board Layout") << "BoardLayoutAction" << "&Board Layout" << QKeySequence();
        QTest::newRow("Info") << "InfoAction" << "&Info" << QKeySequence();
    }

    // Each data row looks up one action by its object name and checks its text (with the &
    // mnemonic) and its shortcut; every row also checks the two menu titles.
    void menusCarryMnemonicsAndShortcuts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        const QAction* action = window_->findChild<QAction*>(name);
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(window_->FileMenu()->title(), QStringLiteral("&File"));
        QCOMPARE(window_->TlmFileMenu()->title(), QStringLiteral("&TLM File"));
    }

    void shortcutsGiveTheCommands()
    {
        OpenRecords(3);
        // Ctrl+S writes the report of the record on display next to the capture.
        QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
        // The report is written next to the capture, named after it with the tlm suffix.
        QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("pass.tlm"))));
        // Alt+F opens the "File" menu.
        QTest::keyClick(window_.get(), Qt::Key_F, Qt::AltModifier);
        // The menu pops up through the event loop, so QTRY_VERIFY waits for it.
        QTRY_VERIFY(window_->FileMenu()->isVisible());
        // The menu is closed so that the next key clicks go to the window and not to the open
        // menu.
        window_->FileMenu()->close();
        // Ctrl+O asks for a capture.
        QSignalSpy open(window_->OpenAction(), &QAction::triggered);
        QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(open.count(), 1);
        // Ctrl+Q closes the window, which ends the program.
        QSignalSpy exit(window_->ExitAction(), &QAction::triggered);
        QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(exit.count(), 1);
        // Closing the window is also waited for with QTRY_VERIFY, since it happens through the
        // event loop.
        QTRY_VERIFY(!window_->isVisible());
    }

    void navigatorStepsWithItsKeys_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("record");
        QTest::newRow("Right from 1") << 1 << int(Qt::Key_Right) << 2;
        QTest::newRow("Left from 5") << 5 << int(Qt::Key_Left) << 4;
        QTest::newRow("Left at the first") << 1 << int(Qt::Key_Left) << 1;
        QTest::newRow("Right at the last") << 25 << int(Qt::Key_Right) << 25;
        // Page Down and Page Up move ten records and stop at 1 and 25: 1 goes to 11, 20 to 25, 25
        // to 15, and 4 to 1.
        QTest::newRow("Page Down from 1") << 1 << int(Qt::Key_PageDown) << 11;
        QTest::newRow("Page Down near the end") << 20 << int(Qt::Key_PageDown) << 25;
        QTest::newRow("Page Up from 25") << 25 << int(Qt::Key_PageUp) << 15;
        QTest::newRow("Page Up near the start") << 4 << int(Qt::Key_PageUp) << 1;
        QTest::newRow("End") << 3 << int(Qt::Key_End) << 25;
        QTest::newRow("Home") << 17 << int(Qt::Key_Home) << 1;
    }

    void navigatorStepsWithItsKeys()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, record);
        OpenRecords(25);
        QScrollBar* navigator = window_->Navigator();
        // The decoded capture leaves the keyboard with the navigator.
        QVERIFY(navigator->hasFocus());
        // The navigator's value is the record number, counted from 1.
        navigator->setValue(start);
        QTest::keyClick(navigator, Qt::Key(key));
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#%1 / 25").arg(record));
        // Record r shows the reset count 100 + r, so this confirms the record itself changed, not
        // just the counter text.
        QCOMPARE(window_->ValueText(3), QString::number(100 + record));
        // A click in the track still steps one record.
        QCOMPARE(navigator->pageStep(), 1);
    }

    void navigatorTakesFocusWhenClicked()
    {
        OpenRecords(3);
        // The focus is first moved to an entry button, so that the click below is what gives the
        // navigator the focus back.
        window_->EntryButton(31)->setFocus();
        QVERIFY(!window_->Navigator()->hasFocus());
        QTest::mouseClick(window_->Navigator(), Qt::LeftButton, Qt::NoModifier, window_->Navigator()->rect().center());
        QVERIFY(window_->Navigator()->hasFocus());
        QTest::keyClick(window_->Navigator(), Qt::Key_End);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#3 / 3"));
    }

    void lastOfTenThousandRecordsReadsWhole()
    {
        OpenRecords(10000);
        QTest::keyClick(window_->Navigator(), Qt::Key_End);
        ValueBox& counter = *window_->Counter();
        QCOMPARE(counter.text(), QStringLiteral("#10000 / 10000"));
        // "#10000 / 10000" must fit in the counter box without being elided.
        QVERIFY(!counter.IsElided());
        QCOMPARE(counter.ShownText(), counter.text());
        QCOMPARE(window_->ValueText(3), QStringLiteral("10100"));
    }

    void aDroppedFileOpensTheCapture()
    {
        const QString path = WriteCapture(QStringLiteral("dropped.kss"), Capture(3));
        QVERIFY(DropOn(*window_, {QUrl::fromLocalFile(path)}));
        // The run starts once the drop has been answered.
        QVERIFY(window_->Counter()->text().isEmpty());
        QTRY_COMPARE(window_->Counter()->text(), QStringLiteral("#1 / 3"));
        QCOMPARE(chosenPath_, path);
        QCOMPARE(window_->StatusLine()->text(), path);
        QCOMPARE(window_->ValueText(3), QStringLiteral("101"));
        // A completed run writes a csv export named after the capture into the same directory.
        QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("dropped.csv"))));
    }

    void dropsOfOtherThanOneLocalFileAreRefused_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        // Two local files, a web address and an empty list are each expected to be refused.
        QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.kss")),
                                                  QUrl::fromLocalFile(QStringLiteral("/tmp/b.kss"))};
        QTest::newRow("a web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.kss"))};
        QTest::newRow("no address") << QList<QUrl>{};
    }

    void dropsOfOtherThanOneLocalFileAreRefused()
    {
        QFETCH(QList<QUrl>, urls);
        QVERIFY(!DropOn(*window_, urls));
        // Processes pending events so that any deferred open would have run before the checks.
        QCoreApplication::processEvents();
        QVERIFY(chosenPath_.isEmpty());
        QVERIFY(window_->StatusLine()->text().isEmpty());
    }

    void commandLineNamesAtMostOneCapture_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        const QString here = QDir::currentPath();
        QTest::newRow("nothing") << QStringList{} << QString() << false;
        QTest::newRow("absolute path") << QStringList{"/data/pass.kss"} << "/data/pass.kss" << false;
        // A relative name is expected to resolve against the current directory, and after "--",
        // "-v" is a file name and not an option.
        QTest::newRow("relative path") << QStringList{"pass.kss"} << here + "/pass.kss" << false;
        QTest::newRow("a name after --") << QStringList{"--", "-v"} << here + "/-v" << false;
        // Two captures are refused: no path and a non-empty error.
        QTest::newRow("two captures") << QStringList{"a.kss", "b.kss"} << QString() << true;
    }

    void commandLineNamesAtMostOneCapture()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        QFETCH(bool, refused);
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        // The first argument stands for the program name, as argv[0] does.
        QVERIFY(parser.parse(QStringList{QStringLiteral("qav1-telemetry-decoder")} + arguments));
        const StartCapture start = CaptureToOpen(parser);
        QCOMPARE(start.path, path);
        QCOMPARE(!start.error.isEmpty(), refused);
    }

    void helpAndVersionAreAnsweredWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("asks");
        QTest::newRow("--help") << QStringList{"--help"} << true;
        // -h is still recognised after a capture name, while "-platform offscreen" is not taken as
        // asking for help or the version.
        QTest::newRow("-h after a capture") << QStringList{"pass.kss", "-h"} << true;
        QTest::newRow("--version") << QStringList{"--version"} << true;
        QTest::newRow("-v") << QStringList{"-v"} << true;
        QTest::newRow("a capture") << QStringList{"pass.kss"} << false;
        QTest::newRow("a capture named -v after --") << QStringList{"--", "-v"} << false;
        QTest::newRow("a platform option") << QStringList{"-platform", "offscreen"} << false;
    }

    void helpAndVersionAreAnsweredWithoutAWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, asks);
        QCOMPARE(AsksForHelpOrVersion(QStringList{QStringLiteral("qav1-telemetry-decoder")} + arguments), asks);
        // The parser knows both options.
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        QVERIFY(parser.parse({QStringLiteral("qav1-telemetry-decoder"), QStringLiteral("--version")}));
        QVERIFY(parser.isSet(QStringLiteral("version")));
    }

    void aRunShowsHowFarItHasReadAndEscCancelsIt()
    {
        // A first run writes the export that the cancelled run must leave alone.
        OpenRecords(3);
        QFile exported(dir_->filePath(QStringLiteral("pass.csv")));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QByteArray earlierExport = exported.readAll();
        exported.close();
        // Overwrites pass.kss with 4000 records; a completed run would replace pass.csv, which the
        // cancelled run must leave as it was.
        const QString path = WriteCapture(QStringLiteral("pass.kss"), Capture(4000));
        // The file size is the total that the progress tooltip must name.
        const qint64 size = QFileInfo(path).size();

        // Every batch of events inside the run notes the bar; the fourth presses Esc.
        QList<int> seen;
        QString toolTip;
        bool visible = true;
        QTimer watcher;
        // A zero-interval timer fires on each pass of the event loop that OpenCapture runs, so it
        // samples the bar while the run is going.
        watcher.setInterval(0);
        connect(&watcher, &QTimer::timeout, this, [&] {
            const QProgressBar* bar = window_->RunProgress();
            // visible stays true only if every sample saw the bar shown with a maximum of 1000.
            visible = visible && bar->isVisible() && bar->maximum() == 1000;
            seen << bar->value();
            toolTip = bar->toolTip();
            if (seen.size() == 4) {
                watcher.stop();
                QTest::keyClick(window_.get(), Qt::Key_Escape);
            }
        });
        commands_->Open().Pacer().SetInterval(std::chrono::nanoseconds(0));
        watcher.start();
        // Returns only after the run has ended or been cancelled, so all four samples and the Esc
        // happen inside this call.
        commands_->Open().OpenCapture(path);

        QCOMPARE(seen.size(), 4);
        QVERIFY(visible);
        // The samples must never go down, and the last must lie strictly between 0 and 1000, so
        // the run was stopped part of the way through.
        QVERIFY2(std::is_sorted(seen.begin(), seen.end()) && seen.last() > 0 && seen.last() < 1000,
                 qPrintable(QStringLiteral("%1 .. %2").arg(seen.first()).arg(seen.last())));
        QVERIFY2(toolTip.endsWith(QStringLiteral(" of %1 bytes read; Esc cancels").arg(size)), qPrintable(toolTip));
        // Cancelled: nothing exported, the earlier export intact, no capture on show.
        QVERIFY(!window_->RunProgress()->isVisible());
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll(), earlierExport);
        // After the cancel, the counter reads "#0 / 0" and the navigator is disabled.
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#0 / 0"));
        QVERIFY(!window_->Navigator()->isEnabled());
        QCOMPARE(window_->StatusLine()->text(), path + QStringLiteral("    (reading cancelled: nothing exported)"));
        QVERIFY(!window_->CancelRun()->isEnabled());
        QVERIFY(window_->OpenAction()->isEnabled());
        // No part of the cancelled capture stays to be charted.
        window_->ChooseEntry(38);
        QCOMPARE(window_->Chart()->RowCount(), 0);

        // The next run goes to its end.
        commands_->Open().OpenCapture(path);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#1 / 4000"));
        QVERIFY(!window_->RunProgress()->isVisible());
    }

    void escOutsideARunChangesNothing()
    {
        OpenRecords(3);
        QTest::keyClick(window_->Navigator(), Qt::Key_Right);
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        // Esc without a run changes nothing: the record stays at 2 and the status line still names
        // pass.kss.
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#2 / 3"));
        QVERIFY(!window_->RunProgress()->isVisible());
        QVERIFY(window_->StatusLine()->text().endsWith(QStringLiteral("pass.kss")));
    }

    void aCommandLineCaptureOpensLikeTheDialogsChoice()
    {
        const QString path = WriteCapture(QStringLiteral("named.kss"), Capture(2));
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        QVERIFY(parser.parse({QStringLiteral("qav1-telemetry-decoder"), path}));
        // The parsed path goes through the same OpenCapture as a choice from the dialog, so
        // chosenPath_ must match it.
        commands_->Open().OpenCapture(CaptureToOpen(parser).path);
        QCOMPARE(chosenPath_, path);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#1 / 2"));
        QCOMPARE(window_->ChartFrame()->title(), QStringLiteral("PNI Mag X          "));
        QCOMPARE(window_->ValueText(3), QStringLiteral("101"));
    }
};

QTEST_MAIN(KeyboardAndDesktopTest)
#include "keyboard_and_desktop_test.moc"
