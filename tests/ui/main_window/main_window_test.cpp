// The main window: its layout, captions, record browsing and entry choice.
#include "main_window.h"
#include "scratch_folder.h"

#include "chart_legend.h"
#include "entry_catalogue.h"
#include "entry_chart.h"
#include "renderings.h"

#include "test_locales.h"
#include "window_fixtures.h"

#include <QAction>
#include <QChart>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QtTest>

#include <memory>

using namespace qav1;
using qav1::testsupport::FixedLocale;

namespace {

// Background of every value box that is not the chosen entry, as read by Background below; a box
// that turns yellow and back must return to exactly this colour.
const QColor kWhite(255, 255, 255);
// Highlight of the chosen entry's value box; the tests compare it against every box from 0 to 148
// or 149, so only one box may carry it at a time.
const QColor kLightYellow(255, 255, 192);

// Reads the Base role, the colour a line edit paints behind its text, which is where the window
// shows the highlight rather than in the widget's own background.
QColor Background(const QLineEdit* box) { return box->palette().color(QPalette::Base); }

// Catalogue labels and units come as std::string_view, which need not end in a zero byte, so the
// length is passed explicitly instead of reading up to a terminator.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Record r of a small table: value k of record r is k + r / 10, the clocks and the reset
// count grow with r.
void FillRecord(TelemetryRecord& record, int r)
{
    // Each record's clocks step by one per record number, so records stay distinguishable by their
    // time texts as well as by their values.
    record.fcpuRtcSeconds = 1292769192 + r;
    record.ptbRtcSeconds = 90060 + r;
    // With this base, record 1 shows a reset count of 7, record 2 shows 8 and record 25 shows 31;
    // the navigator tests read entry 3 to tell which record is on display.
    record.resetCount = 6 + r;
    // Entries 4 to 148 only; entries 1 to 3 come from the three fields above. For record 2, entry
    // 38 holds 38.2, which the fixed two-decimal display writes as "38.20".
    for (int k = 4; k <= 148; ++k) record.values[std::size_t(k)] = k + r / 10.0;
}

}  // namespace

// Each test slot gets a fresh window through init and drops it through cleanup, so no state
// carries from one test to the next except what a test builds itself.
class MainWindowTest : public testsupport::WindowTest {
    Q_OBJECT

private:
    // Numbers each new record by the store's count once its slot is taken, not by the loop
    // variable, so a second call continues the numbering and a store that already holds records
    // keeps growing from there.
    void AddRecords(int n)
    {
        for (int r = 1; r <= n; ++r) {
            // NextSlot takes the slot first; Count already includes it on the next line, which is
            // why AddRecords(1) on an empty store fills record 1 and not record 0.
            TelemetryRecord& record = *records_.NextSlot();
            FillRecord(record, int(records_.Count()));
        }
    }

    template <typename T>
    T* Find(const QString& name) const
    {
        // Controls are found by object name, so the names the window gives its controls are part
        // of what these tests check.
        T* widget = window_->findChild<T*>(name);
        // A missing control stops the whole run with its name instead of dereferencing null
        // further on, so a renamed control fails loudly at the point it is looked up.
        if (widget == nullptr) qFatal("no control %s", qPrintable(name));
        return widget;
    }

private slots:
    // Qt Test calls init before each test function and before each data row, so data-driven tests
    // also start from a new, empty window.
    void init() { NewWindow(); }
    void cleanup() { EndWindow(); }

    void windowOpensAtItsFirstSizeAndCanBeResizedAndMaximised()
    {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QCOMPARE(window_->windowTitle(), QStringLiteral("QAV-1 Telemetry Decoder"));
        // The client area opens at 802 by 791, and the window adds only the menu bar's height on
        // top of that, so no other bar sits between them.
        QCOMPARE(window_->centralWidget()->size(), QSize(802, 791));
        QCOMPARE(window_->size().height(), 791 + window_->menuBar()->height());
        // Larger and smaller than that: no fixed size.
        QVERIFY(window_->maximumSize().width() >= 1920 && window_->maximumSize().height() >= 1080);
        // A minimum below the first size in both directions shows the first size is only a
        // starting size; the scroll-area test relies on the window being able to shrink below it.
        QVERIFY(window_->minimumSize().width() < 802 && window_->minimumSize().height() < 791);
        const Qt::WindowFlags flags = window_->windowFlags();
        QVERIFY(!flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
        // With CustomizeWindowHint off, the window system supplies its usual title-bar buttons,
        // maximise included, which showMaximized then exercises.
        QVERIFY(!flags.testFlag(Qt::CustomizeWindowHint));  // the window system's own buttons, maximise too
        QVERIFY(!window_->windowIcon().pixmap(32, 32).isNull());
        window_->showMaximized();
        // Maximising goes through the window system and completes later, so the state is polled
        // rather than checked right after the call.
        QTRY_VERIFY(window_->isMaximized());
    }

    // A larger window gives all its extra room to the chart, both ways; the value area stays
    // as it is, and so do the bar's counter and navigator at its right end.
    void theChartTakesTheRoomOfALargerWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wider") << QSize(1400, 850);
        QTest::newRow("taller") << QSize(802, 1000);
        QTest::newRow("full HD") << QSize(1900, 1000);
    }

    // The positions of the value area are taken in window coordinates after a capture of 20
    // records is shown, then again after the resize, and must match exactly.
    void theChartTakesTheRoomOfALargerWindow()
    {
        QFETCH(QSize, size);
        AddRecords(20);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // A shown capture fills the chart, so its plot area and legend have real content whose
        // size can be compared before and after the resize.
        window_->ShowDecodedCapture(20);
        // The growth is measured from the size the window had once shown, so the sizes expected
        // below are that first layout plus the difference.
        const QSize first = window_->size();
        // Maps a control to window coordinates, so a group box moving inside its parent and a
        // parent moving inside the window both show up as a change.
        const auto placeOf = [this](const QWidget* widget) { return QRect(widget->mapTo(window_.get(), QPoint()), widget->size()); };
        QList<QRect> valueArea;
        for (const char* name : {"AdbBox", "CommunicationBox", "EpsBox", "FcpuIdpuPimBox", "ValueBox_38", "ValueBox_1"})
            valueArea << placeOf(Find<QWidget>(QString::fromLatin1(name)));
        // Lets pending layout and chart updates run before the plot area is read; otherwise
        // plotBefore could reflect a layout not yet finished.
        QCoreApplication::processEvents();
        const QRectF plotBefore = window_->Chart()->chart()->plotArea();

        // QTRY_COMPARE is needed because the window system may apply the new size only after the
        // event loop runs.
        window_->resize(size);
        QTRY_COMPARE(window_->size(), size);
        QCoreApplication::processEvents();
        const QSize extra = size - first;
        QList<QRect> after;
        for (const char* name : {"AdbBox", "CommunicationBox", "EpsBox", "FcpuIdpuPimBox", "ValueBox_38", "ValueBox_1"})
            after << placeOf(Find<QWidget>(QString::fromLatin1(name)));
        QCOMPARE(after, valueArea);
        // The frame and the chart both grow by exactly the extra size, so the difference between
        // them, 16 across and 24 down, stays fixed.
        QCOMPARE(window_->ChartFrame()->size(), QSize(785, 297) + extra);
        QCOMPARE(window_->Chart()->size(), QSize(769, 273) + extra);
        // The plot itself grows: the axes' labels keep their room, and so does the legend,
        // which stands beside the plot on a wide chart, no longer below it.
        const QRectF plot = window_->Chart()->chart()->plotArea();
        const ChartLegend& legend = *window_->Chart()->Legend();
        // When the legend moves beside the plot it takes its width plus 4 pixels of the extra
        // room; the final 1 in the check below allows for rounding of the plot area's fractional
        // coordinates.
        const int besideWidth = legend.IsBeside() ? legend.width() + 4 : 0;
        QVERIFY2(plot.width() >= plotBefore.width() + extra.width() - besideWidth - 1 &&
                     plot.height() >= plotBefore.height() + extra.height() - 1,
                 qPrintable(QStringLiteral("%1x%2 -> %3x%4").arg(plotBefore.width()).arg(plotBefore.height())
                                .arg(plot.width()).arg(plot.height())));
        // The navigator and the counter keep their sizes at the window's right end.
        QCOMPARE(placeOf(window_->Navigator()), QRect(size.width() - 98, size.height() - 31, 89, 25));
        // The navigator sits 98 pixels from the right edge at any size, for example at x 704 in a
        // window 802 wide and at x 1302 in one 1400 wide.
        QCOMPARE(placeOf(window_->Counter()).size(), QSize(65, 19));
        // Only the status line stretches along the bar: in the wider row it grows from 617 to 617
        // + 598 = 1215 pixels, while the counter keeps its 65 by 19.
        QCOMPARE(placeOf(window_->StatusLine()).width(), 617 + extra.width());
    }

    // The window's place and size are kept in the program's settings when it closes, and
    // the next window takes them.
    void placeAndSizeAreRememberedBetweenRuns()
    {
        // The settings go to a file in a scratch folder, so the test neither reads nor changes the
        // program's real stored settings.
        testsupport::ScratchFolder dir;
        QSettings settings(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
        // Placement is attached before show; with no stored key, the window keeps its first size,
        // which the next check confirms.
        window_->KeepPlacementIn(&settings);  // nothing kept yet: the first size stays
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QCOMPARE(window_->size(), window_->FirstSize());
        window_->setGeometry(QRect(40, 50, 1000, 900));
        QTRY_COMPARE(window_->geometry(), QRect(40, 50, 1000, 900));
        // Closing is what writes the geometry: the key is checked right after close and before any
        // second window exists.
        QVERIFY(window_->close());
        QVERIFY(settings.contains(QStringLiteral("window/geometry")));

        // A second window attached to the same settings must take the stored place and size on
        // show instead of its first size.
        NewWindow();
        window_->KeepPlacementIn(&settings);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QCOMPARE(window_->geometry(), QRect(40, 50, 1000, 900));
    }

    // Rows name a control, the object name of its expected parent and its geometry inside that
    // parent, all at the first size.
    void controlsSitWhereTheLayoutPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        // The group boxes stack in 8-pixel gaps: the ADB box ends at 161 and the next row starts
        // at 168; the three lower boxes likewise leave 7 pixels between them side by side.
        QTest::newRow("ADB box") << "AdbBox" << "ClientArea" << QRect(8, 16, 785, 145);
        QTest::newRow("Communication box") << "CommunicationBox" << "ClientArea" << QRect(8, 168, 249, 281);
        QTest::newRow("EPS box") << "EpsBox" << "ClientArea" << QRect(264, 168, 265, 281);
        QTest::newRow("FCPU box") << "FcpuIdpuPimBox" << "ClientArea" << QRect(536, 168, 257, 281);
        QTest::newRow("chart frame") << "ChartFrame" << "ClientArea" << QRect(8, 456, 785, 297);
        QTest::newRow("Chart") << "Chart" << "ChartFrame" << QRect(8, 16, 769, 273);
        // The bar at the foot, from 760 down.
        QTest::newRow("status line") << "StatusLine" << "BottomBar" << QRect(8, 0, 617, 19);
        QTest::newRow("counter") << "Counter" << "BottomBar" << QRect(632, 0, 65, 19);
        // Over the status line's right end, which the line's own text keeps clear of.
        QTest::newRow("reception time") << "ReceptionTime" << "BottomBar" << QRect(415, 0, 210, 19);
        QTest::newRow("Navigator") << "Navigator" << "BottomBar" << QRect(704, 0, 89, 25);
        // 904 pixels wide from x 0, so the rule reaches past the 802-pixel client area rather than
        // ending at its edge.
        QTest::newRow("top rule past the right edge") << "TopRule" << "ClientArea" << QRect(0, 8, 904, 1);
        QTest::newRow("satellite time box") << "ValueBox_1" << "FcpuIdpuPimBox" << QRect(8, 240, 241, 26);
        // ADB: left, middle and right column, first and last row.
        QTest::newRow("ADB 38 button") << "EntryButton_38" << "AdbBox" << QRect(8, 24, 17, 17);
        QTest::newRow("ADB 38 label") << "Caption_38" << "AdbBox" << QRect(32, 24, 97, 17);
        QTest::newRow("ADB 38 value") << "ValueBox_38" << "AdbBox" << QRect(136, 24, 49, 19);
        QTest::newRow("ADB 38 unit") << "UnitLabel_38" << "AdbBox" << QRect(192, 24, 41, 17);
        QTest::newRow("ADB 39 middle value") << "ValueBox_39" << "AdbBox" << QRect(400, 24, 49, 19);
        QTest::newRow("ADB 40 wide unit") << "UnitLabel_40" << "AdbBox" << QRect(720, 24, 49, 17);
        QTest::newRow("ADB 56 after the gap") << "ValueBox_56" << "AdbBox" << QRect(136, 96, 49, 19);
        QTest::newRow("ADB 76 last row right") << "EntryButton_76" << "AdbBox" << QRect(536, 112, 17, 17);
        QTest::newRow("Communication 31 first") << "ValueBox_31" << "CommunicationBox" << QRect(136, 24, 49, 19);
        QTest::newRow("Communication 34 wide unit") << "UnitLabel_34" << "CommunicationBox" << QRect(192, 72, 49, 17);
        QTest::newRow("Communication 121 after gap") << "Caption_121" << "CommunicationBox" << QRect(32, 152, 97, 17);
        QTest::newRow("Communication 122 last") << "ValueBox_122" << "CommunicationBox" << QRect(136, 248, 49, 19);
        // The EPS box's columns sit 8 pixels further right than the other boxes', button at 16 and
        // value at 144.
        QTest::newRow("EPS 10 button") << "EntryButton_10" << "EpsBox" << QRect(16, 24, 17, 17);
        QTest::newRow("EPS 12 narrow unit") << "UnitLabel_12" << "EpsBox" << QRect(200, 40, 33, 17);
        QTest::newRow("EPS 114 last value") << "ValueBox_114" << "EpsBox" << QRect(144, 248, 49, 19);
        QTest::newRow("FCPU 27 first") << "ValueBox_27" << "FcpuIdpuPimBox" << QRect(136, 24, 49, 19);
        QTest::newRow("FCPU 129 after gap") << "Caption_129" << "FcpuIdpuPimBox" << QRect(32, 72, 97, 17);
        QTest::newRow("FCPU 5 last") << "UnitLabel_5" << "FcpuIdpuPimBox" << QRect(192, 200, 41, 17);
    }

    void controlsSitWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        // As the window first shows, at its first size.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        const QWidget* widget = Find<QWidget>(name);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), geometry);
    }

    void windowStaysInsideTheScreensAvailableArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("scrolls");
        // Only the first row leaves enough room for the whole page; every smaller area must make
        // the scroll area scroll on at least one axis.
        QTest::newRow("1920x1080 at 100 %") << QRect(0, 0, 1920, 1040) << false;
        QTest::newRow("1920x1080 at 150 %, panel at the top") << QRect(0, 27, 1280, 693) << true;
        QTest::newRow("1024x768 with a side panel") << QRect(64, 0, 960, 740) << true;
        QTest::newRow("narrow and short") << QRect(0, 0, 640, 480) << true;
        QTest::newRow("second screen to the right") << QRect(1920, 0, 1366, 728) << true;
        QTest::newRow("1024x768 at 150 %") << QRect(0, 0, 682, 512) << true;
    }

    void windowStaysInsideTheScreensAvailableArea()
    {
        QFETCH(QRect, available);
        QFETCH(bool, scrolls);
        AddRecords(3);
        // FitInto is given the available area before show, so the first placement already respects
        // it instead of moving the window afterwards.
        window_->FitInto(available);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The frame geometry, title bar and borders included, must lie inside the available area,
        // not just the client area.
        const QRect placed = window_->frameGeometry();
        QVERIFY2(available.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y())
                                                            .arg(placed.width()).arg(placed.height())));
        // The page keeps its layout, inside a scroll area that scrolls where it must; the
        // bar at the foot, with the counter and the navigator, stays in view.
        const QWidget* client = window_->findChild<QWidget*>(QStringLiteral("ClientArea"));
        // The scrolled page keeps at least 802 by 760 however small the window is, so the group
        // boxes keep their designed geometry, as the ADB check confirms.
        QVERIFY(client->width() >= 802 && client->height() >= 760);
        QCOMPARE(Find<QWidget>(QStringLiteral("AdbBox"))->geometry(), QRect(8, 16, 785, 145));
        const auto* scroller = Find<QScrollArea>(QStringLiteral("ClientScroller"));
        QCOMPARE(scroller->widget(), client);
        // Scrolling counts as needed when either scroll bar has a range above zero.
        const bool scrollsNow = scroller->verticalScrollBar()->maximum() > 0 || scroller->horizontalScrollBar()->maximum() > 0;
        QCOMPARE(scrollsNow, scrolls);
        const QRect inside = window_->rect();
        // Navigator and counter have different widget types, so both are cast to QWidget to form
        // one initializer list; both must stay within the window's own rectangle, outside the
        // scrolled page.
        for (const QWidget* kept : {static_cast<const QWidget*>(window_->Navigator()), static_cast<const QWidget*>(window_->Counter())}) {
            const QRect place(kept->mapTo(window_.get(), QPoint()), kept->size());
            QVERIFY2(inside.contains(place), qPrintable(kept->objectName()));
        }
        if (!scrolls) {
            // Where nothing scrolls, the window keeps its first size exactly.
            QCOMPARE(window_->size(), QSize(802, 791 + window_->menuBar()->height()));
            // Centred: the same room on either side, give or take the border that the window
            // allowed for before it knew its frame.
            QVERIFY2(std::abs((placed.left() - available.left()) - (available.right() - placed.right())) <= 8,
                     qPrintable(QStringLiteral("%1 %2").arg(placed.left()).arg(placed.right())));
        }
    }

    void groupBoxesCarryTheirCaptionsInBold()
    {
        // The two lists pair by index: box i must carry caption i.
        const QStringList names{"AdbBox", "CommunicationBox", "EpsBox", "FcpuIdpuPimBox"};
        const QStringList captions{"ADB", "Communication", "EPS", "FCPU / IDPU / PIM"};
        for (qsizetype i = 0; i < names.size(); ++i) {
            const auto* box = Find<QGroupBox>(names[i]);
            QCOMPARE(box->title(), captions[i]);
            QVERIFY(box->font().bold());
            // Captions and boxes use 8.25 point and the chart frame 9.75, while the satellite time
            // stands out in 12 point bold.
            QCOMPARE(box->font().pointSizeF(), 8.25);
        }
        QVERIFY(window_->ChartFrame()->font().bold());
        QCOMPARE(window_->ChartFrame()->font().pointSizeF(), 9.75);
        QVERIFY(!window_->Caption(38)->font().bold());
        QCOMPARE(window_->Caption(38)->font().pointSizeF(), 8.25);
        QVERIFY(!window_->ValueBox(38)->font().bold());
        QVERIFY(window_->TimeBox()->font().bold());
        QCOMPARE(window_->TimeBox()->font().pointSizeF(), 12.0);
    }

    void onlyTheRowsAndTheSatelliteTimeAreOnScreen()
    {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        int visibleValues = 0, visibleLabels = 0, visibleButtons = 0, visibleUnits = 0;
        // The loop runs over every control index from kFirstControl to kLastControl, placeholders
        // included, and also checks that each value box's object name carries its own index.
        for (int i = MainWindow::kFirstControl; i <= MainWindow::kLastControl; ++i) {
            visibleValues += window_->ValueBox(i)->isVisible();
            visibleLabels += window_->Caption(i)->isVisible();
            visibleButtons += window_->EntryButton(i)->isVisible();
            visibleUnits += window_->UnitLabel(i)->isVisible();
            QCOMPARE(window_->ValueBox(i)->objectName(), QStringLiteral("ValueBox_%1").arg(i));
        }
        // One more value box than captions, buttons and units: the satellite time box for entry 1
        // shows its value without a caption, as the checks below confirm.
        QCOMPARE(visibleValues, 56);
        QCOMPARE(visibleLabels, 55);
        QCOMPARE(visibleButtons, 55);
        QCOMPARE(visibleUnits, 55);
        QCOMPARE(window_->TimeBox(), window_->ValueBox(1));
        QVERIFY(window_->TimeBox()->isVisible());
        QVERIFY(!window_->Caption(1)->isVisible());
        // Entries 2 and 3 hold values but their boxes stay hidden, and 0 and 149 are placeholders
        // with no entry behind them.
        QVERIFY(!window_->ValueBox(2)->isVisible());
        QVERIFY(!window_->ValueBox(3)->isVisible());
        QVERIFY(!window_->ValueBox(0)->isVisible());
        QVERIFY(!window_->ValueBox(149)->isVisible());
        // A held entry's text is written and read like any other.
        AddRecords(1);
        window_->ShowRecord(1);
        // Hidden boxes still take their text: record 1's PTB clock of 90061 seconds is one day
        // plus 3661 seconds, written as "1d 01:01:01".
        QCOMPARE(window_->ValueText(2), QStringLiteral("1d 01:01:01"));
        QCOMPARE(window_->CaptionText(2), QStringLiteral("PTB RTC Time       "));
    }

    void menuBarHoldsTheCommandsInOrder()
    {
        // Top-level items of the menu bar, in the order they appear.
        const QList<QAction*> top = window_->menuBar()->actions();
        QStringList texts;
        // The captions read as before; the underlined letters are the menus' mnemonics.
        for (const QAction* action : top) texts << QString(action->text()).remove(u'&');
        // The "View" menu comes after the original four, which keep their places.
        QCOMPARE(texts, (QStringList{"File", "TLM File", "Board Layout", "Info", "View"}));
        // Only the fifth item opens a menu the window exposes directly; the first two are told
        // apart by their object names.
        QCOMPARE(top[4]->menu(), window_->Actions().viewMenu);
        QCOMPARE(top[0]->menu()->objectName(), QStringLiteral("FileMenu"));
        QCOMPARE(top[1]->menu()->objectName(), QStringLiteral("TlmFileMenu"));
        // The File menu holds exactly these six actions in this order, with nothing in between.
        QCOMPARE(top[0]->menu()->actions(),
                 (QList<QAction*>{window_->Actions().open, window_->Actions().follow, window_->Actions().openArchive,
                                  window_->Actions().importArchive, window_->Actions().limits, window_->Actions().exit}));
        // The full text is compared here, the ampersand included, so this one also fixes the
        // mnemonic letter.
        QCOMPARE(window_->Actions().limits->text(), QStringLiteral("&Limits\u2026"));
        // The archive's two commands ask for files: their captions end in an ellipsis.
        QCOMPARE(QString(window_->Actions().openArchive->text()).remove(u'&'), QStringLiteral("Open Archive\u2026"));
        QCOMPARE(QString(window_->Actions().importArchive->text()).remove(u'&'),
                 QStringLiteral("Import into Archive\u2026"));
        QCOMPARE(top[1]->menu()->actions(), QList<QAction*>{window_->Actions().writeTlm});
        QCOMPARE(QString(window_->Actions().open->text()).remove(u'&'), QStringLiteral("Open"));
        QCOMPARE(QString(window_->Actions().exit->text()).remove(u'&'), QStringLiteral("Exit"));
        QCOMPARE(QString(window_->Actions().writeTlm->text()).remove(u'&'), QStringLiteral("Write TLM File"));
        // A check item, off at start: nothing is remembered from an earlier start.
        QCOMPARE(window_->Actions().follow->text(), QStringLiteral("&Follow Capture"));
        // Follow Capture is a check action that starts unchecked; the test window has no settings
        // attached, so nothing can restore it.
        QVERIFY(window_->Actions().follow->isCheckable());
        QVERIFY(!window_->Actions().follow->isChecked());
        // Board Layout and Info act directly from the bar.
        QCOMPARE(top[2], window_->Actions().boardLayout);
        QCOMPARE(top[3], window_->Actions().info);
        // Board Layout and Info are plain actions on the bar itself, without a submenu behind
        // them.
        QVERIFY(window_->Actions().boardLayout->menu() == nullptr);
        QVERIFY(window_->Actions().info->menu() == nullptr);
    }

    void windowOpensEmptyWithTheNavigatorDisabled()
    {
        // Before any record is shown, every box is empty, unchosen, white and read-only.
        for (int i = MainWindow::kFirstControl; i <= MainWindow::kLastControl; ++i) {
            QVERIFY(window_->ValueText(i).isEmpty());
            QVERIFY(!window_->EntryButton(i)->isChecked());
            QCOMPARE(Background(window_->ValueBox(i)), kWhite);
            QVERIFY(window_->ValueBox(i)->isReadOnly());
        }
        QVERIFY(window_->StatusLine()->text().isEmpty());
        QVERIFY(window_->Counter()->text().isEmpty());
        QVERIFY(window_->ChartFrame()->title().isEmpty());
        // No rows before any capture is shown.
        QCOMPARE(window_->Chart()->RowCount(), 0);
        // The chart's tooltip is the value under the pointer, or none: no text of its own.
        QVERIFY(window_->Chart()->toolTip().isEmpty());
        const QScrollBar* navigator = window_->Navigator();
        QVERIFY(!navigator->isEnabled());
        // Minimum, value, single step and page step all equal 1, so a page click moves one record,
        // as the navigator test shows when PageStepAdd goes from record 2 to 3.
        QCOMPARE(navigator->minimum(), 1);
        QCOMPARE(navigator->value(), 1);
        QCOMPARE(navigator->singleStep(), 1);
        QCOMPARE(navigator->pageStep(), 1);
        QCOMPARE(navigator->orientation(), Qt::Horizontal);
    }

    void statusLineAndCounterAreBorderlessReadOnlyText()
    {
        // Any text may be set; the path is only a sample.
        window_->SetStatusText(QStringLiteral("/tmp/pass.kss"));
        QCOMPARE(window_->StatusLine()->text(), QStringLiteral("/tmp/pass.kss"));
        // A quiet grey that still reads at 4.5:1 on the face.
        QCOMPARE(window_->StatusLine()->palette().color(QPalette::Text), QColor(96, 96, 96));
        // Both boxes paint their base in the window's face colour, so without a frame they read as
        // plain text on the window.
        for (const QLineEdit* box : {static_cast<QLineEdit*>(window_->StatusLine()), static_cast<QLineEdit*>(window_->Counter())}) {
            QVERIFY(box->isReadOnly());
            QVERIFY(!box->hasFrame());
            QCOMPARE(box->palette().color(QPalette::Base), window_->palette().color(QPalette::Window));
        }
        // Right alignment keeps the counter's text against the navigator beside it.
        QVERIFY(window_->Counter()->alignment().testFlag(Qt::AlignRight));
    }

    void receptionTimeOfTheRecordOnDisplayEndsTheStatusLine()
    {
        // Record 1 was heard at 00 00 01 87 E0 8C CA CD ms since 1970, record 2 without a
        // timestamp frame before it.
        SetReceptionTime(*records_.NextSlot(), 0x00000187E08CCACDULL);
        records_.NextSlot();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        ValueBox* box = window_->ReceptionTimeBox();
        // Empty until a record is shown.
        QCOMPARE(box->text(), QString());
        window_->ShowRecord(1);
        QCOMPARE(box->text(), QStringLiteral("Received 2023-05-03T07:38:56.077Z"));
        // The full text fits in the box, with no elision.
        QVERIFY(!box->IsElided());
        window_->ShowRecord(2);
        // A record without a reception time shows this fixed text instead of keeping the last
        // record's time.
        QCOMPARE(box->text(), QStringLiteral("no reception time"));
        window_->ShowRecord(1);
        // Clearing the value texts empties the reception time as well.
        window_->ClearValueTexts();
        QCOMPARE(box->text(), QString());

        QVERIFY(box->isReadOnly());
        QVERIFY(!box->hasFrame());
        QCOMPARE(box->palette().color(QPalette::Base), window_->palette().color(QPalette::Window));
        QVERIFY(box->alignment().testFlag(Qt::AlignRight));
        // The status line's right text margin equals this box's width, so its own text stops where
        // the overlaid reception time begins.
        QCOMPARE(window_->StatusLine()->textMargins().right(), box->width());
    }

    void captionsComeFromTheCatalogue()
    {
        const auto& catalogue = EntryCatalogue();
        // The first pass checks the captions set at construction; the second checks that applying
        // the catalogue again yields the same texts.
        for (int repeat = 0; repeat < 2; ++repeat) {
            for (int i = 1; i <= 148; ++i) {
                // Captions and units are compared exactly as stored in the catalogue, trailing
                // spaces included; some labels have none, such as entry 49's.
                QCOMPARE(window_->CaptionText(i), Utf8(catalogue[std::size_t(i)].label));
                QCOMPARE(window_->UnitText(i), Utf8(catalogue[std::size_t(i)].unit));
            }
            window_->ApplyCatalogueCaptions();
        }
        QCOMPARE(window_->CaptionText(38), QStringLiteral("PNI Mag X          "));
        QCOMPARE(window_->CaptionText(49), QStringLiteral("Accel Z"));
        QCOMPARE(window_->UnitText(135), QStringLiteral("C"));
        // Some entries have no unit; entry 4's unit is empty.
        QCOMPARE(window_->UnitText(4), QString());
        QCOMPARE(window_->UnitText(1), QStringLiteral("s"));
        // Placeholders 0 and 149 have neither caption nor unit.
        for (int placeholder : {0, 149}) {
            QVERIFY(window_->CaptionText(placeholder).isEmpty());
            QVERIFY(window_->UnitText(placeholder).isEmpty());
        }
        // The visible controls are the ones that hold the texts.
        QCOMPARE(Find<QLabel>("Caption_121")->text(), QStringLiteral("UHF Board Temp     "));
        QCOMPARE(Find<QLabel>("UnitLabel_36")->text(), QStringLiteral("bytes"));
    }

    void showRecordRendersEachDisplayClass_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("text");
        // Entries 1 to 3 read the record's clock and reset-count fields; the other rows read
        // values that the test sets to k + 0.25.
        QTest::newRow("1 satellite time") << 1 << "19.12.2010 14:33:12";
        QTest::newRow("2 elapsed") << 2 << "1d 01:01:01";
        QTest::newRow("3 reset count") << 3 << "7";
        QTest::newRow("4 count") << 4 << "4";
        // 12.5 becomes 12 and not 13: halves round to even.
        QTest::newRow("27 count rounds halves to even") << 27 << "12";
        QTest::newRow("31 count") << 31 << "31";
        QTest::newRow("148 count, last entry") << 148 << "148";
        QTest::newRow("6 fixed2") << 6 << "6.25";
        QTest::newRow("38 fixed2 negative") << 38 << "-3.14";
        QTest::newRow("147 fixed2") << 147 << "147.25";
        QTest::newRow("80 flag set") << 80 << "TRUE";
        QTest::newRow("81 flag clear") << 81 << "FALSE";
        // A flag shows TRUE for 1.0; 99.25, not zero, still reads FALSE.
        QTest::newRow("99 flag 99.25") << 99 << "FALSE";
    }

    void showRecordRendersEachDisplayClass()
    {
        QFETCH(int, entry);
        QFETCH(QString, text);
        TelemetryRecord& record = *records_.NextSlot();
        record.fcpuRtcSeconds = 1292769192;
        record.ptbRtcSeconds = 90061;
        record.resetCount = 7;
        // Values k + 0.25 make count entries round down and fixed entries show ".25"; the four
        // lines after this override the cases being tested.
        for (int k = 4; k <= 148; ++k) record.values[std::size_t(k)] = k + 0.25;
        record.values[27] = 12.5;
        record.values[38] = -3.14159;
        record.values[80] = 1.0;
        record.values[81] = 0.0;

        window_->ShowRecord(1);
        QCOMPARE(window_->ValueText(entry), text);
        // Every box 1..148 gets its own entry's text; the placeholders stay empty.
        for (int i = 1; i <= 148; ++i) {
            QVERIFY2(!window_->ValueText(i).isEmpty(), qPrintable(QString::number(i)));
            // EntryText with the same fixed locale is the reference, so each box must match the
            // shared renderer.
            QCOMPARE(window_->ValueText(i), EntryText(record, i, FixedLocale()));
        }
        // Placeholder boxes are never written.
        QVERIFY(window_->ValueText(0).isEmpty());
        QVERIFY(window_->ValueText(149).isEmpty());
    }

    void showRecordUsesTheWindowsLocale()
    {
        // A second window on the same store with a comma as decimal separator; record 1's entry 6
        // holds 6.1 and must read "6,10".
        MainWindow comma(records_, FixedLocale(u','));
        FillRecord(*records_.NextSlot(), 1);
        comma.ShowRecord(1);
        QCOMPARE(comma.ValueText(6), QStringLiteral("6,10"));
    }

    void showRecordReadsTheSlotWhateverTheCount()
    {
        AddRecords(2);
        // Reset sets the count back to zero but leaves the slots' contents, so record 2 still
        // reads reset count 8 and 38.20.
        records_.Reset();  // a new run that has accepted nothing yet
        window_->ShowRecord(2);
        QCOMPARE(window_->ValueText(3), QStringLiteral("8"));
        QCOMPARE(window_->ValueText(38), QStringLiteral("38.20"));
        // A slot that no run has made yet reads as empty texts.
        window_->ShowRecord(3);
        for (int i = 1; i <= 148; ++i) QVERIFY(window_->ValueText(i).isEmpty());
    }

    void clearValueTextsEmptiesBoxesOneTo148()
    {
        AddRecords(1);
        window_->ShowRecord(1);
        // Only the value texts are cleared; captions stay, as the check on entry 38 shows.
        window_->ClearValueTexts();
        for (int i = 1; i <= 148; ++i) QVERIFY(window_->ValueText(i).isEmpty());
        QCOMPARE(window_->CaptionText(38), QStringLiteral("PNI Mag X          "));
    }

    void navigatorWritesTheCounterAndShowsTheRecord()
    {
        AddRecords(25);
        QScrollBar* navigator = window_->Navigator();
        // No capture is loaded, so the test enables the navigator and sets its range itself.
        navigator->setEnabled(true);
        navigator->setMaximum(25);
        // Entry 38 is chosen first so that browsing can be checked against a filled chart and a
        // lit box.
        window_->ChooseEntry(38, MainWindow::EntryChoice::ButtonsAsTheyStand);
        // The first step moves from 1 to 2: counter "#2 / 25" and reset count 6 + 2 = 8.
        navigator->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#2 / 25"));
        QCOMPARE(window_->ValueText(3), QStringLiteral("8"));
        navigator->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#3 / 25"));
        // At record 3, entry 38 holds 38.3.
        QCOMPARE(window_->ValueText(38), QStringLiteral("38.30"));
        navigator->setValue(25);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#25 / 25"));
        // Record 25 carries reset count 6 + 25 = 31.
        QCOMPARE(window_->ValueText(3), QStringLiteral("31"));
        // Browsing leaves the highlight and the chart alone.
        QCOMPARE(Background(window_->ValueBox(38)), kLightYellow);
        QCOMPARE(window_->ChartFrame()->title(), QStringLiteral("PNI Mag X          "));
        QCOMPARE(window_->Chart()->RowCount(), 25);
    }

    void navigatorAtPositionZeroShowsNoRecord()
    {
        AddRecords(1);
        window_->ShowRecord(1);
        records_.Reset();  // a capture without beacon frames
        QScrollBar* navigator = window_->Navigator();
        navigator->setEnabled(true);
        // QAbstractSlider lowers the minimum to meet a maximum below it, so the range becomes 0 to
        // 0 and the value drops to 0.
        navigator->setMaximum(0);
        QCOMPARE(navigator->value(), 0);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#0 / 0"));
        // Position 0 shows no record, so record 1's texts stay; with the count reset to 0 the
        // counter reads "#0 / 0".
        QCOMPARE(window_->ValueText(3), QStringLiteral("7"));
    }

    void draggingTheThumbChangesNothingUntilItIsReleased()
    {
        AddRecords(5);
        QScrollBar* navigator = window_->Navigator();
        navigator->setEnabled(true);
        navigator->setMaximum(5);
        // While the thumb is held, its position changes without choosing a record.
        navigator->setSliderDown(true);
        navigator->setSliderPosition(4);
        QVERIFY(window_->Counter()->text().isEmpty());
        QVERIFY(window_->ValueText(3).isEmpty());
        // Releasing the thumb acts on where it stands: record 4, reset count 6 + 4 = 10.
        navigator->setSliderDown(false);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#4 / 5"));
        QCOMPARE(window_->ValueText(3), QStringLiteral("10"));
    }

    void writeCounterUsesTheRecordCount()
    {
        AddRecords(3);
        // The position is written as given next to the store's count, even when it is larger.
        window_->WriteCounter(7);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#7 / 3"));
    }

    void selectEntrySetsCaptionHighlightAndChart_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("charted");
        QTest::newRow("38 in ADB") << 38 << "PNI Mag X          " << true;
        QTest::newRow("27 count entry") << 27 << "FCPU Temperature   " << true;
        QTest::newRow("148 last entry") << 148 << "Command Queue      " << true;
        QTest::newRow("4 first charted") << 4 << "Error Status       " << true;
        QTest::newRow("1 satellite time, never charted") << 1 << "FCPU RTC Time      " << false;
        QTest::newRow("3 reset count, never charted") << 3 << "ResetCount         " << false;
        QTest::newRow("0 placeholder") << 0 << "" << false;
    }

    void selectEntrySetsCaptionHighlightAndChart()
    {
        QFETCH(int, entry);
        QFETCH(QString, caption);
        QFETCH(bool, charted);
        AddRecords(3);
        // Entry 6 is charted first, so the test can tell that the entries that are never charted
        // leave the chart as it was.
        window_->ChooseEntry(6, MainWindow::EntryChoice::ButtonsAsTheyStand);  // the chart shows entry 6 before
        window_->ChooseEntry(entry, MainWindow::EntryChoice::ButtonsAsTheyStand);
        QCOMPARE(window_->ChartFrame()->title(), caption);
        // Exactly the chosen box turns yellow, box 0 included when the placeholder is chosen.
        for (int j = 0; j <= 148; ++j)
            QCOMPARE(Background(window_->ValueBox(j)), j == entry ? kLightYellow : kWhite);
        const EntryChart* chart = window_->Chart();
        const int shown = charted ? entry : 6;
        QCOMPARE(chart->RowCount(), 3);
        // Rows follow FillRecord: row r of entry e holds e + r / 10, for example 38.3 for row 3 of
        // entry 38.
        for (int r = 1; r <= 3; ++r) QCOMPARE(chart->RowValue(r), shown + r / 10.0);
    }

    void selectEntry149OnlyCaptionsAndWhitens()
    {
        AddRecords(2);
        window_->ChooseEntry(38, MainWindow::EntryChoice::ButtonsAsTheyStand);
        window_->ChooseEntry(149, MainWindow::EntryChoice::ButtonsAsTheyStand);
        // Choosing 149 clears the title and every highlight but keeps the chart of entry 38, whose
        // row 2 holds 38.2.
        QVERIFY(window_->ChartFrame()->title().isEmpty());
        for (int j = 0; j <= 149; ++j) QCOMPARE(Background(window_->ValueBox(j)), kWhite);
        QCOMPARE(window_->Chart()->RowCount(), 2);
        QCOMPARE(window_->Chart()->RowValue(2), 38.2);
    }

    void selectingAnEntryBeforeAnyCaptureGivesAnEmptyChart()
    {
        // No records: caption and highlight are still set, but the chart has no rows.
        window_->ChooseEntry(38, MainWindow::EntryChoice::ButtonsAsTheyStand);
        QCOMPARE(window_->ChartFrame()->title(), QStringLiteral("PNI Mag X          "));
        QCOMPARE(Background(window_->ValueBox(38)), kLightYellow);
        QCOMPARE(window_->Chart()->RowCount(), 0);
    }

    void choosingTheSameEntryAgainRefillsTheChart()
    {
        AddRecords(2);
        window_->ChooseEntry(38, MainWindow::EntryChoice::ButtonsAsTheyStand);
        // The record is changed after the first choice; choosing the same entry again must read
        // the records anew.
        records_.Slot(2).values[38] = -1.5;
        window_->ChooseEntry(38, MainWindow::EntryChoice::ButtonsAsTheyStand);
        QCOMPARE(window_->Chart()->RowValue(2), -1.5);
        QCOMPARE(Background(window_->ValueBox(38)), kLightYellow);
    }

    // One chosen entry in the whole window: the buttons are exclusive across the group
    // boxes, and an entry charted without a button leaves none chosen and no box yellow.
    void oneChosenEntryInTheWholeWindow()
    {
        AddRecords(4);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Lists the checked buttons over every control index.
        const auto chosen = [this] {
            QList<int> entries;
            for (int i = MainWindow::kFirstControl; i <= MainWindow::kLastControl; ++i)
                if (window_->EntryButton(i)->isChecked()) entries << i;
            return entries;
        };
        // Lists the yellow boxes over every control index.
        const auto yellow = [this] {
            QList<int> entries;
            for (int i = MainWindow::kFirstControl; i <= MainWindow::kLastControl; ++i)
                if (Background(window_->ValueBox(i)) == kLightYellow) entries << i;
            return entries;
        };
        // The two buttons sit in different group boxes, so exclusiveness must span the boxes, not
        // just each box's own buttons.
        QTest::mouseClick(window_->EntryButton(14), Qt::LeftButton);  // "Current +X" in EPS
        QTest::mouseClick(window_->EntryButton(23), Qt::LeftButton);  // "PIM 3.3V Current" in FCPU / IDPU / PIM
        QCOMPARE(chosen(), QList<int>{23});
        QCOMPARE(yellow(), QList<int>{23});
        QCOMPARE(window_->ChartFrame()->title(), QStringLiteral("PIM 3.3V Current   "));
        QCOMPARE(window_->Chart()->RowValue(4), 23.4);

        // Entry 9 has no button: charted, it leaves no button chosen and no box yellow.
        window_->ChooseEntry(9, MainWindow::EntryChoice::FromOutside);
        QCOMPARE(chosen(), QList<int>{});
        QCOMPARE(yellow(), QList<int>{});
        QCOMPARE(window_->ChartFrame()->title(), QStringLiteral("PTB 3.3V Current   "));
        QCOMPARE(window_->Chart()->ChartedEntry(), 9);
        QCOMPARE(window_->Chart()->RowValue(4), 9.4);

        // A button clicked then is the one chosen again.
        QTest::mouseClick(window_->EntryButton(31), Qt::LeftButton);
        QCOMPARE(chosen(), QList<int>{31});
        QCOMPARE(yellow(), QList<int>{31});
    }

    void chooseEntryChecksTheButtonAndSelects()
    {
        AddRecords(3);
        // The plain overload checks the entry's button and unchecks the one before, across boxes.
        window_->ChooseEntry(31);
        window_->ChooseEntry(38);
        QVERIFY(window_->EntryButton(38)->isChecked());
        QVERIFY(!window_->EntryButton(31)->isChecked());
        QCOMPARE(Background(window_->ValueBox(38)), kLightYellow);
        QCOMPARE(Background(window_->ValueBox(31)), kWhite);
        QCOMPARE(window_->ChartFrame()->title(), QStringLiteral("PNI Mag X          "));
        // Choosing the already chosen button still selects and replots.
        records_.Slot(1).values[38] = 99.0;
        // Choosing an entry that is already chosen still selects it and redraws: row 1 now reads
        // 99.0.
        window_->ChooseEntry(38);
        QCOMPARE(window_->Chart()->RowValue(1), 99.0);
    }

    // Until the first capture is shown, the chart's empty area says how to open one.
    void aHintShowsTheFirstStepsUntilACaptureIsShown()
    {
        AddRecords(3);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        const QLabel* hint = window_->FirstStepsHint();
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("Open a capture with Ctrl+O, or drop one here"));
        // The hint is a child of the chart, centred over it.
        QCOMPARE(hint->parentWidget(), window_->Chart());
        QVERIFY(hint->geometry().contains(window_->Chart()->rect().center()));
        // Choosing an entry shows no capture, so the hint stays.
        window_->ChooseEntry(31);  // an entry chosen before any capture: still no capture
        QVERIFY(hint->isVisible());
        // Record 1 on show is enough, before the chart of a large archive is made.
        window_->ShowRecord(1);
        QVERIFY(!hint->isVisible());
        window_->ShowDecodedCapture(3);
        QVERIFY(!hint->isVisible());
        // It follows the chart's size.
        window_->resize(1200, 1000);
        // The hint covers the chart's whole rectangle and follows it when the chart grows.
        QTRY_COMPARE(hint->geometry(), window_->Chart()->rect());
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test; the moc include is
// needed because this Q_OBJECT class is defined in the source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
