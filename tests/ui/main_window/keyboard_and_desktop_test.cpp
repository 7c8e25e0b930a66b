// The window driven from the keyboard (menus, shortcuts, the navigator's keys) and opened
// from the desktop (a dropped file, a capture named on the command line).
#include "main_window.h"

#include "decode_run.h"
#include "entry_chart.h"
#include "frame_builder.h"
#include "program_commands.h"
#include "record_navigator.h"
#include "start_options.h"
#include "window_rows.h"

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
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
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
    std::vector<std::uint8_t> bytes;
    for (int r = 1; r <= n; ++r) {
        BeaconFrameBuilder frame;
        frame.S32(29, 1292769192 + r).S32(33, r).S32(37, 100 + r);
        Append(bytes, frame.Kiss());
    }
    return bytes;
}

// The widget that a drag over a point of the window goes to, found as the toolkit finds
// it: the widget under the point, or the nearest one above it that accepts drops.
QWidget* DropTargetAt(QWidget& window, QPoint where)
{
    QWidget* widget = window.childAt(where);
    if (widget == nullptr) widget = &window;
    while (!widget->isWindow() && !widget->acceptDrops()) widget = widget->parentWidget();
    return widget->acceptDrops() ? widget : nullptr;
}

// Drags the urls over a point of the window and drops them there; answers whether the
// widget under the point took the drag.
bool DropOn(QWidget& window, const QList<QUrl>& urls, QPoint where)
{
    QWidget* target = DropTargetAt(window, where);
    if (target == nullptr) return false;
    const QPoint at = target->mapFrom(&window, where);
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

bool DropOn(QWidget& window, const QList<QUrl>& urls) { return DropOn(window, urls, window.rect().center()); }

}  // namespace

class KeyboardAndDesktopTest : public ProgramTest {
    Q_OBJECT

private:
    // Opens a capture of n records as a command-line start would, and waits for the run.
    void OpenRecords(int n)
    {
        commands_->Open().OpenCapture(WriteCapture(QStringLiteral("pass.kss"), Capture(n)));
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#1 / %1").arg(n));
    }

private slots:
    // The tests open captures without the dialog: the chooser has no answer.
    void init()
    {
        StartProgram();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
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
        QTest::newRow("All Entries") << "AllEntriesAction" << "&All Entries" << QKeySequence(Qt::CTRL | Qt::Key_E);
        QTest::newRow("Raw Frame") << "RawFrameAction" << "&Raw Frame" << QKeySequence(Qt::CTRL | Qt::Key_R);
        QTest::newRow("Previous Record") << "PreviousRecordAction" << "&Previous Record" << QKeySequence(Qt::ALT | Qt::Key_Left);
        QTest::newRow("Next Record") << "NextRecordAction" << "&Next Record" << QKeySequence(Qt::ALT | Qt::Key_Right);
        QTest::newRow("First Record") << "FirstRecordAction" << "&First Record" << QKeySequence(Qt::ALT | Qt::Key_Home);
        QTest::newRow("Last Record") << "LastRecordAction" << "&Last Record" << QKeySequence(Qt::ALT | Qt::Key_End);
    }

    void menusCarryMnemonicsAndShortcuts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        const QAction* action = window_->findChild<QAction*>(name);
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(window_->Actions().fileMenu->title(), QStringLiteral("&File"));
        QCOMPARE(window_->Actions().tlmFileMenu->title(), QStringLiteral("&TLM File"));
    }

    void shortcutsGiveTheCommands()
    {
        OpenRecords(3);
        // Ctrl+S writes the report of the record on display next to the capture.
        QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("pass.tlm"))));
        // Alt+F opens the "File" menu.
        QTest::keyClick(window_.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(window_->Actions().fileMenu->isVisible());
        window_->Actions().fileMenu->close();
        // Ctrl+O asks for a capture.
        QSignalSpy open(window_->Actions().open, &QAction::triggered);
        QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(open.count(), 1);
        // Ctrl+Q closes the window, which ends the program.
        QSignalSpy exit(window_->Actions().exit, &QAction::triggered);
        QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(exit.count(), 1);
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
        navigator->setValue(start);
        QTest::keyClick(navigator, Qt::Key(key));
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#%1 / 25").arg(record));
        QCOMPARE(window_->ValueText(3), QString::number(100 + record));
        // A click in the track still steps one record.
        QCOMPARE(navigator->pageStep(), 1);
    }

    void navigatorTakesFocusWhenClicked()
    {
        OpenRecords(3);
        window_->EntryButton(31)->setFocus();
        QVERIFY(!window_->Navigator()->hasFocus());
        QTest::mouseClick(window_->Navigator(), Qt::LeftButton, Qt::NoModifier, window_->Navigator()->rect().center());
        QVERIFY(window_->Navigator()->hasFocus());
        QTest::keyClick(window_->Navigator(), Qt::Key_End);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#3 / 3"));
    }

    // The record keys work wherever the focus is; the entry stays chosen while the records
    // step.
    void recordKeysWorkWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("record");
        QTest::newRow("Alt+Right on an entry button") << "EntryButton_38" << 1 << int(Qt::Key_Right) << 2;
        QTest::newRow("Alt+Left on the chart") << "Chart" << 5 << int(Qt::Key_Left) << 4;
        QTest::newRow("Alt+End on a value box") << "ValueBox_39" << 3 << int(Qt::Key_End) << 25;
        QTest::newRow("Alt+Home on the navigator") << "Navigator" << 17 << int(Qt::Key_Home) << 1;
        QTest::newRow("Alt+Right at the last") << "EntryButton_38" << 25 << int(Qt::Key_Right) << 25;
    }

    void recordKeysWorkWhereverTheFocusIs()
    {
        QFETCH(QString, focus);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, record);
        OpenRecords(25);
        window_->Navigator()->setValue(start);
        QWidget* focused = window_->findChild<QWidget*>(focus);
        QVERIFY(focused != nullptr);
        focused->setFocus();
        QVERIFY(focused->hasFocus());
        QTest::keyClick(focused, Qt::Key(key), Qt::AltModifier);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#%1 / 25").arg(record));
        QCOMPARE(window_->ValueText(3), QString::number(100 + record));
        QCOMPARE(window_->Chart()->ChartedEntry(), 38);
        QVERIFY(window_->EntryButton(38)->isChecked());
        // The keys are shown in "View", beside the commands.
        QVERIFY(window_->Actions().viewMenu->actions().contains(window_->Actions().nextRecord));
        QVERIFY(window_->Actions().viewMenu->actions().contains(window_->Actions().previousRecord));
    }

    // Tab follows the window from top to bottom: into the entry buttons at the chosen one
    // (the buttons are one group, whose arrow keys choose among them), then the chart, then
    // the navigator, and round again. After another entry is chosen, Tab enters there.
    void tabFollowsTheLayout()
    {
        OpenRecords(3);
        const auto focusName = [] {
            const QWidget* focused = QApplication::focusWidget();
            return focused != nullptr ? focused->objectName() : QString();
        };
        window_->EntryButton(38)->setFocus();
        QStringList visited{focusName()};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusName();
        }
        QCOMPARE(visited, QStringList({"EntryButton_38", "Chart", "Navigator", "EntryButton_38"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(), QStringLiteral("Navigator"));

        // A click on a button, or a choice made elsewhere (All Entries), moves the stop.
        QTest::mouseClick(window_->EntryButton(123), Qt::LeftButton);
        window_->Navigator()->setFocus();
        QTest::keyClick(window_->Navigator(), Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("EntryButton_123"));
        window_->ChooseEntry(56);
        window_->Navigator()->setFocus();
        QTest::keyClick(window_->Navigator(), Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("EntryButton_56"));
    }

    void recordKeysDoNothingWithoutACapture()
    {
        QVERIFY(!window_->Actions().nextRecord->isEnabled());
        QTest::keyClick(window_.get(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(window_->Navigator()->value(), 1);
        QVERIFY(window_->Counter()->text().isEmpty());
        OpenRecords(2);
        QVERIFY(window_->Actions().nextRecord->isEnabled());
    }

    // The navigator shows that it has the keyboard: a line of the highlight colour around
    // it, which it does not show without the focus.
    void theNavigatorShowsAFocusMark()
    {
        OpenRecords(3);
        QScrollBar* navigator = window_->Navigator();
        const QColor highlight = navigator->palette().color(QPalette::Highlight);
        const auto edges = [navigator] {
            const QImage picture = navigator->grab().toImage();
            const int w = picture.width(), h = picture.height();
            return QList<QColor>{picture.pixelColor(0, h / 2), picture.pixelColor(w - 1, h / 2),
                                 picture.pixelColor(w / 2, 0), picture.pixelColor(w / 2, h - 1)};
        };
        QVERIFY(navigator->hasFocus());
        for (const QColor& edge : edges()) QCOMPARE(edge, highlight);
        window_->EntryButton(31)->setFocus();
        QVERIFY(!navigator->hasFocus());
        for (const QColor& edge : edges()) QVERIFY2(edge != highlight, qPrintable(edge.name()));
    }

    // Esc closes every tool window: Info, Board Layout, All Entries and Raw Frame.
    void escClosesEveryToolWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("window");
        QTest::newRow("Info") << "InfoAction" << "Info";
        QTest::newRow("Board Layout") << "BoardLayoutAction" << "Layout";
        QTest::newRow("All Entries") << "AllEntriesAction" << "AllEntries";
        QTest::newRow("Raw Frame") << "RawFrameAction" << "RawFrame";
    }

    void escClosesEveryToolWindow()
    {
        QFETCH(QString, action);
        QFETCH(QString, window);
        window_->findChild<QAction*>(action)->trigger();
        QPointer<QWidget> tool;
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->objectName() == window && shown->isVisible()) tool = shown;
        QVERIFY(!tool.isNull());
        tool->activateWindow();
        // A tool window's handle counts as active while its main window is: wait for the
        // tool window itself.
        QTRY_COMPARE(QApplication::activeWindow(), tool.data());
        QTest::keyClick(tool->focusWidget() ? tool->focusWidget() : tool.data(), Qt::Key_Escape);
        QTRY_VERIFY(tool.isNull() || !tool->isVisible());
        QVERIFY(window_->isVisible());
    }

    void lastOfTenThousandRecordsReadsWhole()
    {
        OpenRecords(10000);
        QTest::keyClick(window_->Navigator(), Qt::Key_End);
        ValueBox& counter = *window_->Counter();
        QCOMPARE(counter.text(), QStringLiteral("#10000 / 10000"));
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
        QCOMPARE(ChosenPath(), path);
        QCOMPARE(window_->StatusLine()->text(), path);
        QCOMPARE(window_->ValueText(3), QStringLiteral("101"));
        QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("dropped.csv"))));
    }

    // A capture dropped anywhere in the window opens: on the chart, a value box, the
    // status line or the face between them.
    void aDropLandsAnywhereInTheWindow_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("the chart") << "Chart";
        QTest::newRow("a value box") << "ValueBox_38";
        QTest::newRow("the satellite time") << "ValueBox_1";
        QTest::newRow("the status line") << "StatusLine";
        QTest::newRow("the counter") << "Counter";
        QTest::newRow("a group box") << "EpsBox";
    }

    void aDropLandsAnywhereInTheWindow()
    {
        QFETCH(QString, control);
        const QWidget* under = window_->findChild<QWidget*>(control);
        QVERIFY(under != nullptr);
        const QPoint where = under->mapTo(window_.get(), QPoint(under->width() / 2, under->height() - 2));
        QCOMPARE(DropTargetAt(*window_, where), window_.get());
        const QString path = WriteCapture(QStringLiteral("dropped.kss"), Capture(2));
        QVERIFY(DropOn(*window_, {QUrl::fromLocalFile(path)}, where));
        QTRY_COMPARE(window_->Counter()->text(), QStringLiteral("#1 / 2"));
    }

    // Several files dropped at once: the first opens, the status line names the others.
    void severalDroppedFilesOpenTheFirstAndNameTheOthers()
    {
        const QString first = WriteCapture(QStringLiteral("first.kss"), Capture(3));
        const QString second = WriteCapture(QStringLiteral("second.kss"), Capture(1));
        const QString third = WriteCapture(QStringLiteral("third.kss"), Capture(1));
        QVERIFY(DropOn(*window_, {QUrl::fromLocalFile(first), QUrl(QStringLiteral("https://example.org/a.kss")),
                                  QUrl::fromLocalFile(second), QUrl::fromLocalFile(third)}));
        QTRY_COMPARE(window_->Counter()->text(), QStringLiteral("#1 / 3"));
        QCOMPARE(ChosenPath(), first);
        QCOMPARE(window_->StatusLine()->text(),
                 first + QStringLiteral("    (2 other files dropped with it not opened: second.kss, third.kss)"));
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("second.csv"))));
    }

    // Whatever the source offers and proposes, a drop is taken as a copy: a source that
    // honours a move would delete the capture. A source that can only move is refused.
    void aDropIsAlwaysTakenAsACopy_data()
    {
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("taken");
        QTest::newRow("copy, move or link") << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << true;
        QTest::newRow("move or copy") << int(Qt::MoveAction | Qt::CopyAction) << true;
        QTest::newRow("copy alone") << int(Qt::CopyAction) << true;
        QTest::newRow("move alone") << int(Qt::MoveAction) << false;
        QTest::newRow("link alone") << int(Qt::LinkAction) << false;
    }

    void aDropIsAlwaysTakenAsACopy()
    {
        QFETCH(int, offered);
        QFETCH(bool, taken);
        const QString path = WriteCapture(QStringLiteral("dropped.kss"), Capture(2));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPointF at = window_->rect().center();
        const auto actions = Qt::DropActions(offered);
        // With Shift held the source proposes a move, as a file manager does.
        QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        QDragMoveEvent move(at.toPoint(), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(drop.proposedAction() == Qt::MoveAction, actions.testFlag(Qt::MoveAction));
        for (QDropEvent* event : {static_cast<QDropEvent*>(&enter), static_cast<QDropEvent*>(&move), &drop}) {
            event->setAccepted(false);
            QCoreApplication::sendEvent(window_.get(), event);
            QCOMPARE(event->isAccepted(), taken);
            if (taken) QCOMPARE(event->dropAction(), Qt::CopyAction);
        }
        if (taken)
            QTRY_COMPARE(window_->Counter()->text(), QStringLiteral("#1 / 2"));
        else
            QVERIFY(ChosenPath().isEmpty());
        QVERIFY(QFile::exists(path));
    }

    // After a click on an entry button, Left and Right step the records as on the
    // navigator, and Up and Down move the focus down the column of buttons and back without
    // charting anything; Space charts the button with the focus.
    void arrowKeysOnAnEntryButtonStepRecordsAndMoveTheFocus()
    {
        OpenRecords(25);
        QTest::mouseClick(window_->EntryButton(41), Qt::LeftButton);
        QCOMPARE(window_->Chart()->ChartedEntry(), 41);
        QVERIFY(window_->EntryButton(41)->hasFocus());
        const auto focusName = [] {
            const QWidget* focused = QApplication::focusWidget();
            return focused != nullptr ? focused->objectName() : QString();
        };
        struct Step {
            Qt::Key key;
            const char* counter;
            const char* focus;
        };
        // ADB's left column holds 38, 41, 50, 44, 56 and 60, from the top.
        const Step steps[] = {
            {Qt::Key_Right, "#2 / 25", "EntryButton_41"}, {Qt::Key_Right, "#3 / 25", "EntryButton_41"},
            {Qt::Key_Left, "#2 / 25", "EntryButton_41"},  {Qt::Key_Down, "#2 / 25", "EntryButton_50"},
            {Qt::Key_Down, "#2 / 25", "EntryButton_44"},  {Qt::Key_Up, "#2 / 25", "EntryButton_50"},
            {Qt::Key_Up, "#2 / 25", "EntryButton_41"},    {Qt::Key_Up, "#2 / 25", "EntryButton_38"},
            {Qt::Key_Up, "#2 / 25", "EntryButton_38"},  // the first button: nowhere further
        };
        for (const Step& step : steps) {
            QTest::keyClick(QApplication::focusWidget(), step.key);
            QCOMPARE(window_->Counter()->text(), QString::fromLatin1(step.counter));
            QCOMPARE(focusName(), QString::fromLatin1(step.focus));
            QCOMPARE(window_->Chart()->ChartedEntry(), 41);
            QVERIFY(window_->EntryButton(41)->isChecked());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(window_->Chart()->ChartedEntry(), 38);
        QVERIFY(window_->EntryButton(38)->isChecked());
    }

    // The chart shows that it has the keyboard, as the navigator does.
    void theChartShowsAFocusMark()
    {
        OpenRecords(3);
        EntryChart* chart = window_->Chart();
        const QColor highlight = chart->palette().color(QPalette::Highlight);
        const auto edges = [chart] {
            const QImage picture = chart->viewport()->grab().toImage();
            const int w = picture.width(), h = picture.height();
            return QList<QColor>{picture.pixelColor(0, h / 2), picture.pixelColor(w - 1, h / 2),
                                 picture.pixelColor(w / 2, 0), picture.pixelColor(w / 2, h - 1)};
        };
        chart->setFocus(Qt::TabFocusReason);
        QVERIFY(chart->hasFocus());
        for (const QColor& edge : edges()) QCOMPARE(edge, highlight);
        window_->Navigator()->setFocus();
        QVERIFY(!chart->hasFocus());
        for (const QColor& edge : edges()) QVERIFY2(edge != highlight, qPrintable(edge.name()));
    }

    void dropsWithoutALocalFileAreRefused_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::newRow("a web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.kss"))};
        QTest::newRow("no address") << QList<QUrl>{};
    }

    void dropsWithoutALocalFileAreRefused()
    {
        QFETCH(QList<QUrl>, urls);
        QVERIFY(!DropOn(*window_, urls));
        QCoreApplication::processEvents();
        QVERIFY(ChosenPath().isEmpty());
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
        QTest::newRow("relative path") << QStringList{"pass.kss"} << here + "/pass.kss" << false;
        QTest::newRow("a name after --") << QStringList{"--", "-v"} << here + "/-v" << false;
        QTest::newRow("two captures") << QStringList{"a.kss", "b.kss"} << QString() << true;
    }

    void commandLineNamesAtMostOneCapture()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        QFETCH(bool, refused);
        QCommandLineParser parser;
        DescribeCommandLine(parser);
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
        const QString path = WriteCapture(QStringLiteral("pass.kss"), Capture(4000));
        const qint64 size = QFileInfo(path).size();

        // Every batch of events inside the run notes the bar; the fourth presses Esc.
        QList<int> seen;
        QString toolTip;
        bool visible = true;
        QTimer watcher;
        watcher.setInterval(0);
        connect(&watcher, &QTimer::timeout, this, [&] {
            const QProgressBar* bar = window_->RunProgress();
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
        commands_->Open().OpenCapture(path);

        QCOMPARE(seen.size(), 4);
        QVERIFY(visible);
        QVERIFY2(std::is_sorted(seen.begin(), seen.end()) && seen.last() > 0 && seen.last() < 1000,
                 qPrintable(QStringLiteral("%1 .. %2").arg(seen.first()).arg(seen.last())));
        QVERIFY2(toolTip.endsWith(QStringLiteral(" of %1 bytes read; Esc cancels").arg(size)), qPrintable(toolTip));
        // Cancelled: nothing exported, the earlier export intact, the capture read before
        // still on show.
        QVERIFY(!window_->RunProgress()->isVisible());
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll(), earlierExport);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#1 / 3"));
        QVERIFY(window_->Navigator()->isEnabled());
        QCOMPARE(window_->StatusLine()->text(), path + QStringLiteral("    (reading cancelled: nothing exported)"));
        QVERIFY(!window_->Actions().cancelRun->isEnabled());
        QVERIFY(window_->Actions().open->isEnabled());
        // No part of the cancelled capture is charted: the chart keeps the three records before.
        window_->ChooseEntry(38);
        QCOMPARE(window_->Chart()->RowCount(), 3);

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
        commands_->Open().OpenCapture(CaptureToOpen(parser).path);
        QCOMPARE(ChosenPath(), path);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#1 / 2"));
        QCOMPARE(window_->ChartFrame()->title(), QStringLiteral("PNI Mag X          "));
        QCOMPARE(window_->ValueText(3), QStringLiteral("101"));
    }
};

QTEST_MAIN(KeyboardAndDesktopTest)
#include "keyboard_and_desktop_test.moc"
