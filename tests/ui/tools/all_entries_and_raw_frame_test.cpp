// The "View" menu's windows, "All Entries" and "Raw Frame", on captures made by the frame
// builder and opened through "File" > "Open".
#include "all_entries_window.h"
#include "entry_chart.h"
#include "frame_builder.h"
#include "main_window.h"
#include "program_commands.h"
#include "raw_frame_window.h"
#include "tool_windows.h"
#include "window_style.h"

#include "window_fixtures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace qav1;
using namespace qav1::testsupport;

namespace {

// The base colour of a value box that is not chosen, checked against the palette below.
const QColor kWhite(255, 255, 255);
// The colour shared by the chosen entry's value box and the dump cells of highlighted bytes.
const QColor kLightYellow(255, 255, 192);

// Record r (0..2) of the fixture capture, one minute apart from 19.12.2010 14:33:12.
//   entry 4 (Count): 1, 2, 6
//   entry 6 (raw / 10): 1.5, 2.5, 3.5
//   entry 9 (raw * 0.48, no row in the main window): 48 in every record
//   entry 38 (PNI Mag X): 781 * 2048 / 3124 / 512 = 1
//   entry 56 (LM20 of raw / 1000): raw 1000 gives 73.30674212986946, raw 10386 no value,
//            raw 0 gives 154.06768862209174
//   byte 195 = 81: entries 77 and 84 TRUE, 78..83 FALSE
//   bytes 246, 247 (read by no entry): "Hi"
BeaconFrameBuilder FixtureFrame(int r)
{
    const std::uint16_t entry4[] = {1, 2, 6};
    const std::uint16_t entry6[] = {15, 25, 35};
    const std::uint16_t entry56[] = {1000, 10386, 0};
    BeaconFrameBuilder frame;
    // The positions are the same 1-based byte numbers that the dump and the Bytes column use. The
    // 32-bit clock at byte 29 gains 60 seconds for each record.
    frame.S32(29, 1292769192 + 60 * r)
        .U16(41, entry4[r])
        .U16(45, entry6[r])
        .U16(51, 100)
        .S16(117, 781)
        .U16(153, entry56[r])
        .Byte(195, 0x81)
        .Bytes(246, {'H', 'i'});
    return frame;
}

std::vector<std::uint8_t> FixtureCapture()
{
    std::vector<std::uint8_t> capture;
    // Three KISS-encoded frames are joined into one byte stream. OpenFixture checks that this
    // stream decodes to exactly 3 records.
    for (int r = 0; r < 3; ++r) Append(capture, FixtureFrame(r).Kiss());
    return capture;
}

// Gives two upper-case hex digits, as the dump shows them: 0x81 gives "81", 0x0A gives "0A".
QString Hex(std::uint8_t byte) { return QStringLiteral("%1").arg(uint{byte}, 2, 16, QLatin1Char('0')).toUpper(); }

QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts) list << QString::fromUtf8(text);
    return list;
}

}  // namespace

// Each slot runs on a fresh program, because init starts one and cleanup ends it. The decoder_,
// window_ and commands_ members come from ProgramTest.
class AllEntriesAndRawFrameTest : public ProgramTest {
    Q_OBJECT

private:
    MainWindow& Window() { return *window_; }
    ToolWindows& Views() { return commands_->Windows(); }

    void OpenFixture()
    {
        // The capture is written to a file and opened the way "File" > "Open" opens one. The count
        // check stops the other tests early if the fixture fails to decode.
        Open(WriteCapture(QStringLiteral("pass.kss"), FixtureCapture()));
        QCOMPARE(decoder_->records.Count(), 3u);
    }

    static QString Cell(AllEntriesWindow* window, int entry, int column)
    {
        // Reads the window's own model through RowOf, not the view's model. The text found
        // therefore does not depend on the table's current sort or filter.
        AllEntriesModel& model = window->Model();
        return model.index(AllEntriesModel::RowOf(entry), column).data().toString();
    }

    // The entries of the table's rows, top to bottom, as the user sees them.
    static QList<int> ShownEntries(AllEntriesWindow* window)
    {
        QList<int> entries;
        // The view's model can be sorted or filtered, unlike Model(). Each row's entry number is
        // read through kEntryRole in column 0.
        const QAbstractItemModel* shown = window->Table()->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            entries << shown->index(row, 0).data(AllEntriesModel::kEntryRole).toInt();
        return entries;
    }

    static QModelIndex ShownIndex(AllEntriesWindow* window, int entry, int column = AllEntriesModel::Label)
    {
        const QAbstractItemModel* shown = window->Table()->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            if (shown->index(row, 0).data(AllEntriesModel::kEntryRole).toInt() == entry) return shown->index(row, column);
        // An invalid index is returned when the filter hides the entry.
        return {};
    }

    static void DoubleClick(AllEntriesWindow* window, int entry)
    {
        QTableView* table = window->Table();
        const QModelIndex index = ShownIndex(window, entry);
        // The cell is scrolled into view first, because visualRect gives nothing usable for a row
        // that is off screen.
        table->scrollTo(index);
        const QPoint centre = table->visualRect(index).center();
        // A single click comes first, as a user's double click begins, so the row becomes current
        // before the double click arrives.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
    }

    static QModelIndex DumpCell(RawFrameWindow* window, int byte, bool characters = false)
    {
        // Hex cells take the first kBytesPerRow columns, and the character cells follow them. Row
        // 15 starts at byte 241, so a row holds 16 bytes. Byte 246 is then row 15, hex column 5,
        // character column 21.
        const int column = (byte - 1) % RawFrameModel::kBytesPerRow + (characters ? RawFrameModel::kBytesPerRow : 0);
        return window->Model().index((byte - 1) / RawFrameModel::kBytesPerRow, column);
    }

private slots:
    void init() { StartProgram(); }
    void cleanup() { EndProgram(); }

    void viewMenuStandsAfterInfo()
    {
        QStringList titles;
        // The & mnemonic markers are removed, so only the visible titles are compared.
        for (const QAction* action : Window().menuBar()->actions()) titles << QString(action->text()).remove(u'&');
        QCOMPARE(titles, Texts({"File", "TLM File", "Board Layout", "Info", "View"}));
        // V is the menu's mnemonic, taken by no other menu of the bar.
        QCOMPARE(Window().Actions().viewMenu->title(), QStringLiteral("&View"));
        QStringList items;
        for (const QAction* action : Window().Actions().viewMenu->actions()) items << action->text();
        // After the windows, the record steps, then the steps through the records outside
        // their limits; every item has an access letter of its own.
        QCOMPARE(items, Texts({"&All Entries", "&Raw Frame", "", "&Previous Record", "&Next Record", "&First Record",
                               "&Last Record", "", "Next Record &Outside Limits", "Previous Record O&utside Limits",
                               "N&ext Red Record", "Prev&ious Red Record"}));
    }

    void windowsAreSingleModelessAndCloseWithTheMainWindow()
    {
        Window().Actions().allEntries->trigger();
        Window().Actions().rawFrame->trigger();
        AllEntriesWindow* entries = Views().AllEntries();
        RawFrameWindow* frame = Views().RawFrame();
        QVERIFY(entries != nullptr && frame != nullptr);
        QVERIFY(entries->isVisible() && frame->isVisible());
        QVERIFY(entries->isWindow() && frame->isWindow());
        // Both are top-level windows and not modal, so the main window stays usable while they are
        // open.
        QVERIFY(!entries->isModal() && !frame->isModal());
        // Choosing an item again brings the same window.
        Window().Actions().allEntries->trigger();
        Window().Actions().rawFrame->trigger();
        QCOMPARE(Views().AllEntries(), entries);
        QCOMPARE(Views().RawFrame(), frame);
        // Resizable: the user can make them larger than they open.
        QVERIFY(entries->maximumSize().width() > entries->width());
        QVERIFY(frame->maximumSize().width() > frame->width());

        Window().close();
        // Closing deletes them later. Flushing the posted DeferredDelete events lets the checks
        // see that ToolWindows no longer holds them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(Views().AllEntries() == nullptr);
        QVERIFY(Views().RawFrame() == nullptr);
    }

    void allEntriesHoldsEveryEntryWithTheWindowsValues()
    {
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        // The window's model and the shown model both hold all 148 entries while no filter is
        // typed.
        QCOMPARE(entries->Model().rowCount(), 148);
        QCOMPARE(entries->Table()->model()->rowCount(), 148);
        // Each row repeats the main window's own texts for value, label and unit. The caption is
        // trimmed because its padding is not part of the label.
        for (int k = 1; k <= 148; ++k) {
            QCOMPARE(Cell(entries, k, AllEntriesModel::Number), QString::number(k));
            QCOMPARE(Cell(entries, k, AllEntriesModel::Value), Window().ValueText(k));
            QCOMPARE(Cell(entries, k, AllEntriesModel::Label), Window().CaptionText(k).trimmed());
            QCOMPARE(Cell(entries, k, AllEntriesModel::Unit), Window().UnitText(k));
        }
        // By hand from the fixture's first record.
        const struct {
            int entry;
            const char *label, *value, *unit, *bytes;
        } rows[] = {
            {1, "FCPU RTC Time", "19.12.2010 14:33:12", "s", "29..32"},
            {2, "PTB RTC Time", "0d 00:00:00", "s", "33..36"},
            {4, "Error Status", "1", "", "41..42"},
            {6, "UHF 3.3V Current", "1.50", "mA", "45..46"},
            {9, "PTB 3.3V Current", "48.00", "mA", "51..52"},
            {38, "PNI Mag X", "1.00", "Gauss", "117..118"},
            {49, "Accel Z", "0.00", "g", "139..140"},
            {56, "Temperature +X", "73.31", "C", "153..154"},
            {77, "PR", "TRUE", "", "195 bit 0"},
            {78, "PIM", "FALSE", "", "195 bit 1"},
            {84, "UHF", "TRUE", "", "195 bit 7"},
            {123, "Batt Voltage", "0.00", "V", "73..74"},
            {148, "Command Queue", "0", "cmds", "115..116"},
        };
        for (const auto& row : rows) {
            QCOMPARE(Cell(entries, row.entry, AllEntriesModel::Label), QString::fromUtf8(row.label));
            QCOMPARE(Cell(entries, row.entry, AllEntriesModel::Value), QString::fromUtf8(row.value));
            QCOMPARE(Cell(entries, row.entry, AllEntriesModel::Unit), QString::fromUtf8(row.unit));
            QCOMPARE(Cell(entries, row.entry, AllEntriesModel::Bytes), QString::fromUtf8(row.bytes));
        }
    }

    void statisticsCoverTheCaptureAndLeaveOutNoValue_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("mean");
        // The mean of 1, 2 and 6 is 9 / 3 = 3.00.
        QTest::newRow("count entry 4: 1, 2, 6") << 4 << "1.00" << "6.00" << "3.00";
        QTest::newRow("entry 6: 1.5, 2.5, 3.5") << 6 << "1.50" << "3.50" << "2.50";
        QTest::newRow("entry 9: 48 thrice") << 9 << "48.00" << "48.00" << "48.00";
        // 73.30674212986946, no value, 154.06768862209174; the mean of the two values is
        // 113.6872153759806.
        QTest::newRow("entry 56 with one no value") << 56 << "73.31" << "154.07" << "113.69";
        // Flags count as 1 when TRUE and 0 when FALSE in the statistics.
        QTest::newRow("flag 77 set in all") << 77 << "1.00" << "1.00" << "1.00";
        QTest::newRow("flag 78 clear in all") << 78 << "0.00" << "0.00" << "0.00";
        // The clocks as the clocks are written: 14:33:12, 14:34:12 and 14:35:12; the PTB
        // clock stands at 0 in every record.
        QTest::newRow("satellite time, entry 1") << 1 << "19.12.2010 14:33:12" << "19.12.2010 14:35:12"
                                                 << "19.12.2010 14:34:12";
        QTest::newRow("PTB clock, entry 2") << 2 << "0d 00:00:00" << "0d 00:00:00" << "0d 00:00:00";
    }

    void statisticsCoverTheCaptureAndLeaveOutNoValue()
    {
        QFETCH(int, entry);
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(QString, mean);
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        QCOMPARE(Cell(entries, entry, AllEntriesModel::Minimum), minimum);
        QCOMPARE(Cell(entries, entry, AllEntriesModel::Maximum), maximum);
        QCOMPARE(Cell(entries, entry, AllEntriesModel::Mean), mean);
        // They belong to the capture, not to the record on display.
        Window().Navigator()->setValue(3);
        QCOMPARE(Cell(entries, entry, AllEntriesModel::Mean), mean);
    }

    void filterNarrowsByLabelOrNumber_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("entries");
        // Label matches ignore case and may fall anywhere inside the label.
        QTest::newRow("label part, any case") << "temp"
                                             << QList<int>{27,  32,  33,  44,  45,  46,  56,  60,  64,  68,  72,
                                                           76,  106, 107, 108, 109, 110, 111, 112, 115, 119, 120,
                                                           121, 125, 129, 133, 134, 139, 140, 141, 145, 147};
        // A number filter matches entry numbers that begin with it, not numbers that contain it.
        QTest::newRow("number prefix") << "14" << QList<int>{14, 140, 141, 142, 143, 144, 145, 146, 147, 148};
        QTest::newRow("words with a blank") << "gyro x" << QList<int>{41};
        // Blanks around the filter text are ignored.
        QTest::newRow("blanks around") << "  PNI " << QList<int>{38, 39, 40};
        QTest::newRow("nothing matches") << "xyzzy" << QList<int>{};
    }

    void filterNarrowsByLabelOrNumber()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, entries);
        AllEntriesWindow* window = Views().ShowAllEntries();
        // The text is typed key by key, so the box's own text-change handling runs as it would for
        // a user.
        QTest::keyClicks(window->FilterBox(), filter);
        QCOMPARE(ShownEntries(window), entries);
        // Clearing the box brings back all 148 rows.
        window->FilterBox()->clear();
        QCOMPARE(ShownEntries(window).size(), 148);
    }

    void doubleClickChartsAnEntryWithoutAMainWindowRow()
    {
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        DoubleClick(entries, 9);
        // The chart title ends in three blanks after the label.
        QCOMPARE(Window().ChartFrame()->title(), QStringLiteral("PTB 3.3V Current   "));
        EntryChart* chart = Window().Chart();
        QCOMPARE(chart->RowCount(), 3);
        for (int r = 1; r <= 3; ++r) QCOMPARE(chart->RowValue(r), 48.0);
        // No button stands for entry 9: none stays chosen, and no box is yellow.
        QVERIFY(!Window().EntryButton(38)->isChecked());
        QCOMPARE(Window().ValueBox(38)->palette().color(QPalette::Base), kWhite);
        QCOMPARE(Window().ValueBox(9)->palette().color(QPalette::Base), kWhite);

        // The clocks and the reset count are never charted: nothing changes.
        DoubleClick(entries, 2);
        QCOMPARE(Window().ChartFrame()->title(), QStringLiteral("PTB 3.3V Current   "));
        QCOMPARE(chart->RowValue(1), 48.0);
    }

    void doubleClickChoosesAnEntryWithAMainWindowRow()
    {
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        DoubleClick(entries, 6);
        QCOMPARE(Window().ChartFrame()->title(), QStringLiteral("UHF 3.3V Current   "));
        // An entry with a row in the main window is also chosen there: its button is checked and
        // its box turns yellow.
        QVERIFY(Window().EntryButton(6)->isChecked());
        QCOMPARE(Window().ValueBox(6)->palette().color(QPalette::Base), kLightYellow);
        QCOMPARE(Window().ValueBox(38)->palette().color(QPalette::Base), kWhite);
        EntryChart* chart = Window().Chart();
        QCOMPARE(chart->RowValue(1), 1.5);
        QCOMPARE(chart->RowValue(3), 3.5);
    }

    // Each cell has a tooltip of its own: its whole text, a measurement with its unit; the
    // clocks, written as dates and times, name no unit of seconds.
    void eachCellNamesItsWholeValueWithItsUnit_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("toolTip");
        // The unit follows the value after one blank.
        QTest::newRow("value of entry 6") << 6 << int(AllEntriesModel::Value) << "1.50 mA";
        QTest::newRow("minimum of entry 6") << 6 << int(AllEntriesModel::Minimum) << "1.50 mA";
        QTest::newRow("mean of entry 38") << 38 << int(AllEntriesModel::Mean) << "1.00 Gauss";
        // With no unit, the tooltip is the bare value and has no trailing blank.
        QTest::newRow("value of entry 4, no unit") << 4 << int(AllEntriesModel::Value) << "1";
        QTest::newRow("value of the satellite time") << 1 << int(AllEntriesModel::Value) << "19.12.2010 14:33:12";
        QTest::newRow("maximum of the satellite time") << 1 << int(AllEntriesModel::Maximum) << "19.12.2010 14:35:12";
        QTest::newRow("label of entry 56") << 56 << int(AllEntriesModel::Label) << "Temperature +X";
        QTest::newRow("bytes of entry 77") << 77 << int(AllEntriesModel::Bytes) << "195 bit 0";
    }

    void eachCellNamesItsWholeValueWithItsUnit()
    {
        QFETCH(int, entry);
        QFETCH(int, column);
        QFETCH(QString, toolTip);
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        QCOMPARE(ShownIndex(entries, entry, column).data(Qt::ToolTipRole).toString(), toolTip);
        // No tooltip of the whole table covers the cells' own.
        QVERIFY(entries->Table()->toolTip().isEmpty());
        QVERIFY(entries->Table()->viewport()->toolTip().isEmpty());
    }

    // A very wide value gives way before any label: the labels stand whole in view, the
    // value is cut, and its tooltip holds it whole with its unit.
    void numbersGiveWayBeforeLabels()
    {
        OpenFixture();
        // Record 1's value for entry 34 is changed after decoding.
        decoder_->records.Slot(1).values[34] = 3.0e38;  // a float field: 39 digits
        AllEntriesWindow* entries = Views().ShowAllEntries();
        // Stepping to record 2 and back makes the windows read record 1 again, with the changed
        // value.
        Window().Navigator()->setValue(2);
        Window().Navigator()->setValue(1);
        QTableView* table = entries->Table();
        const QString wide = Cell(entries, 34, AllEntriesModel::Value);
        QCOMPARE(wide.size(), 39);
        QCOMPARE(ShownIndex(entries, 34, AllEntriesModel::Value).data(Qt::ToolTipRole).toString(), wide + QStringLiteral(" dBm"));
        const QFontMetrics metrics(table->font());
        // The value column is narrower than the 39-digit text, so the value is shown cut.
        QVERIFY(table->columnWidth(AllEntriesModel::Value) < metrics.horizontalAdvance(wide));
        // Every label fits its column, and the column stands inside the table's view.
        int widestLabel = 0;
        for (int k = 1; k <= 148; ++k)
            widestLabel = std::max(widestLabel, metrics.horizontalAdvance(Cell(entries, k, AllEntriesModel::Label)));
        QVERIFY(table->columnWidth(AllEntriesModel::Label) >= widestLabel);
        // The label column's right edge stays within the viewport, so no label needs sideways
        // scrolling.
        const int labelEnd = table->columnViewportPosition(AllEntriesModel::Label) + table->columnWidth(AllEntriesModel::Label);
        QVERIFY2(labelEnd <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(labelEnd).arg(table->viewport()->width())));
        // A date and time, the widest ordinary value, still stands whole.
        QVERIFY(table->columnWidth(AllEntriesModel::Minimum) >= metrics.horizontalAdvance(Cell(entries, 1, AllEntriesModel::Minimum)));
    }

    // At the size they ask for, both windows show every column without scrolling sideways.
    void aWindowAtItsOwnSizeShowsEveryColumn()
    {
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        RawFrameWindow* frame = Views().ShowRawFrame();
        for (QWidget* window : {static_cast<QWidget*>(entries), static_cast<QWidget*>(frame)}) {
            window->resize(window->sizeHint());
            QCoreApplication::processEvents();
            const QAbstractScrollArea* view = window->findChild<QTableView*>();
            QVERIFY(view != nullptr);
            // The window's object name appears in the failure message, so the check names the
            // window that scrolls.
            QVERIFY2(!view->horizontalScrollBar()->isVisible(), qPrintable(window->objectName()));
        }
    }

    // At 1024 x 768 and 150 %, a screen offers 682 x 512 pixels less a panel: the Raw
    // Frame window fits it and its dump scrolls; a large screen shows the whole dump.
    void rawFrameFitsTheScreenOrScrolls_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1024x768 at 150 %") << QRect(0, 0, 682, 480) << true;
        QTest::newRow("1920x1080 at 100 %") << QRect(0, 0, 1920, 1040) << false;
    }

    void rawFrameFitsTheScreenOrScrolls()
    {
        QFETCH(QRect, available);
        QFETCH(bool, scrolls);
        OpenFixture();
        RawFrameWindow* frame = Views().ShowRawFrame();
        // The frame is fitted and centred in the given area. FrameAllowance adds the window frame,
        // so the whole outer rectangle is checked against the area.
        FitAndCentre(*frame, available);
        QCoreApplication::processEvents();
        const QRect placed(frame->pos(), frame->size() + FrameAllowance(*frame));
        QVERIFY2(available.contains(placed), qPrintable(QStringLiteral("%1x%2").arg(placed.width()).arg(placed.height())));
        const QTableView* dump = frame->Dump();
        // The dump counts as scrolling when either scroll bar has a range above 0.
        QCOMPARE(dump->horizontalScrollBar()->maximum() > 0 || dump->verticalScrollBar()->maximum() > 0, scrolls);
    }

    void sortsByAnyColumn()
    {
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        QTableView* table = entries->Table();
        // Frame order: entries 10 and 11 take their fields in the reverse of it.
        table->sortByColumn(AllEntriesModel::Bytes, Qt::AscendingOrder);
        // Ascending by Bytes gives frame order. Entries 10 and 11 swap because entry 11's field
        // comes first in the frame.
        QCOMPARE(ShownEntries(entries).mid(0, 12), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 12}));
        // Record 1 by value: 7 and 8 hold -2500, 27 holds -277.75; the clock is the largest.
        table->sortByColumn(AllEntriesModel::Value, Qt::AscendingOrder);
        // Only the first two positions are checked here.
        QCOMPARE(ShownEntries(entries).mid(0, 2).toVector(), (QList<int>{7, 8}).toVector());
        QCOMPARE(ShownEntries(entries).at(2), 27);
        table->sortByColumn(AllEntriesModel::Value, Qt::DescendingOrder);
        QCOMPARE(ShownEntries(entries).first(), 1);
        // Record 2 has no value in entry 56: it sorts last either way.
        Window().Navigator()->setValue(2);
        QCOMPARE(Cell(entries, 56, AllEntriesModel::Value), QString());
        // In record 2, entry 56 has no value and sorts last, in descending order above and in
        // ascending order below.
        QCOMPARE(ShownEntries(entries).last(), 56);
        table->sortByColumn(AllEntriesModel::Value, Qt::AscendingOrder);
        QCOMPARE(ShownEntries(entries).last(), 56);
        table->sortByColumn(AllEntriesModel::Number, Qt::DescendingOrder);
        QCOMPARE(ShownEntries(entries).first(), 148);
    }

    void copyPutsTheSelectedRowsOnTheClipboard()
    {
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        QTableView* table = entries->Table();
        // The table is sorted before selecting, so the copy order is shown to follow the view, not
        // the entry numbers.
        table->sortByColumn(AllEntriesModel::Number, Qt::DescendingOrder);
        const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        table->selectionModel()->select(ShownIndex(entries, 4), flags);
        table->selectionModel()->select(ShownIndex(entries, 9), flags);
        table->setFocus();
        // The clipboard is cleared first, so the compared text can only come from this copy.
        QApplication::clipboard()->clear();
        QTest::keySequence(table, QKeySequence::Copy);
        // In the table's order: 9 before 4 when sorted by number downwards.
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("Entry\tLabel\tValue\tUnit\tMinimum\tMaximum\tMean\tBytes\n"
                                "9\tPTB 3.3V Current\t48.00\tmA\t48.00\t48.00\t48.00\t51..52\n"
                                "4\tError Status\t1\t\t1.00\t6.00\t3.00\t41..42\n"));
    }

    void rawFrameShowsTheUnescapedBytesOfTheRecordOnDisplay()
    {
        OpenFixture();
        RawFrameWindow* frame = Views().ShowRawFrame();
        // Content gives the frame's bytes without KISS escaping, 252 of them. The closing FEND
        // makes 253 dump bytes.
        std::vector<std::uint8_t> expected = FixtureFrame(0).Content();
        expected.push_back(0xC0);  // the closing FEND
        QCOMPARE(expected.size(), std::size_t{253});
        for (int byte = 1; byte <= 253; ++byte)
            QCOMPARE(DumpCell(frame, byte).data().toString(), Hex(expected[std::size_t(byte - 1)]));
        // Printable characters beside the hex: "Hi" in bytes 246 and 247, "." for the rest.
        QCOMPARE(DumpCell(frame, 246, true).data().toString(), QStringLiteral("H"));
        QCOMPARE(DumpCell(frame, 247, true).data().toString(), QStringLiteral("i"));
        QCOMPARE(DumpCell(frame, 1, true).data().toString(), QStringLiteral("."));
        QCOMPARE(DumpCell(frame, 253, true).data().toString(), QStringLiteral("."));
        // The offsets name each row's first byte.
        QCOMPARE(frame->Model().headerData(0, Qt::Vertical).toInt(), 1);
        // Vertical headers hold 1-based byte offsets: row 15 begins at byte 241.
        QCOMPARE(frame->Model().headerData(15, Qt::Vertical).toInt(), 241);
        // Byte 254 lies past the frame, so it either has no cell or shows empty text.
        QVERIFY(!DumpCell(frame, 254).isValid() || DumpCell(frame, 254).data().toString().isEmpty());
    }

    void hoverNamesWhatAByteIs_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("name");
        QTest::newRow("first byte of entry 1") << 29 << "Byte 29: FCPU RTC Time (entry 1)";
        QTest::newRow("shared by entries 20 and 123")
            << 73 << "Byte 73: IDPU 3.3V Current (entry 20); Batt Voltage (entry 123)";
        QTest::newRow("flag byte")
            << 195
            << "Byte 195: PR (entry 77, bit 0); PIM (entry 78, bit 1); IDPU (entry 79, bit 2); ADB (entry 80, bit 3); "
               "PTB (entry 81, bit 4); SD Enable (entry 82, bit 5); MHX (entry 83, bit 6); UHF (entry 84, bit 7)";
        // A bit that no entry reads is named as such, after the entries that read the other bits.
        QTest::newRow("flag byte with a free bit")
            << 196
            << "Byte 196: Antenna Switch (entry 85, bit 0); Polarization Switch (entry 86, bit 1); ANT_DEP (entry "
               "87, bit 2); SD_IDPU_SEL (entry 88, bit 3); SPI_F_SEL (entry 89, bit 4); CS_SD (entry 90, bit 5); "
               "OE_MHX (entry 91, bit 6); bit 7 read by no entry";
        QTest::newRow("type byte") << 1 << "Byte 1: KISS type byte";
        QTest::newRow("first address field") << 7 << "Byte 7: first address field";
        QTest::newRow("second address SSID") << 15 << "Byte 15: second address field";
        QTest::newRow("control bytes") << 16 << "Byte 16: control bytes, read by no entry";
        QTest::newRow("closing FEND") << 253 << "Byte 253: closing FEND";
    }

    void hoverNamesWhatAByteIs()
    {
        QFETCH(int, byte);
        QFETCH(QString, name);
        OpenFixture();
        RawFrameWindow* frame = Views().ShowRawFrame();
        QTableView* dump = frame->Dump();
        const QModelIndex hex = DumpCell(frame, byte);
        QCOMPARE(hex.data(Qt::ToolTipRole).toString(), name);
        // The hex cell and the character cell of one byte share the same tooltip.
        QCOMPARE(DumpCell(frame, byte, true).data(Qt::ToolTipRole).toString(), name);
        // The pointer moves over the byte's cell in the dump.
        dump->scrollTo(hex);
        const QPoint where = dump->visualRect(hex).center();
        QMouseEvent move(QEvent::MouseMove, where, dump->viewport()->mapToGlobal(where), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // A mouse move is sent to the viewport, which updates the window's hover text just as the
        // tooltip reads.
        QApplication::sendEvent(dump->viewport(), &move);
        QCOMPARE(frame->HoverText(), name);
    }

    void selectingAnEntryHighlightsItsBytes()
    {
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        RawFrameWindow* frame = Views().ShowRawFrame();
        entries->Table()->setCurrentIndex(ShownIndex(entries, 20));
        for (int byte = 1; byte <= 253; ++byte)
            QCOMPARE(frame->Model().IsHighlighted(byte), byte == 73 || byte == 74);
        QCOMPARE(DumpCell(frame, 73).data(Qt::BackgroundRole).value<QColor>(), kLightYellow);
        QCOMPARE(DumpCell(frame, 74, true).data(Qt::BackgroundRole).value<QColor>(), kLightYellow);
        // Bytes that are not highlighted have no background role value at all, not a white one.
        QVERIFY(!DumpCell(frame, 75).data(Qt::BackgroundRole).isValid());

        entries->Table()->setCurrentIndex(ShownIndex(entries, 91));
        // Entry 91 is a single flag bit, so only its byte 196 is highlighted.
        for (int byte = 1; byte <= 253; ++byte) QCOMPARE(frame->Model().IsHighlighted(byte), byte == 196);
    }

    // "Add to Chart" on the current row charts its entry beside those on the chart; the
    // main window's chosen entry stays.
    void addToChartAddsTheCurrentRowsEntry()
    {
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        // The action belongs to the table's own actions, where the user can reach it from the
        // table.
        QVERIFY(entries->Table()->actions().contains(entries->AddToChartAction()));
        QCOMPARE(entries->AddToChartAction()->text(), QStringLiteral("Add to Chart"));
        entries->Table()->setCurrentIndex(ShownIndex(entries, 20));
        entries->AddToChartAction()->trigger();
        entries->Table()->setCurrentIndex(ShownIndex(entries, 91));
        entries->AddToChartAction()->trigger();
        // Added entries follow entry 38, the chart's existing entry, in the order they were added.
        QCOMPARE(Window().Chart()->ChartedEntries(), (std::vector<int>{38, 20, 91}));
        QVERIFY(Window().EntryButton(38)->isChecked());
    }

    void bothWindowsNameTheReceptionTime()
    {
        // A timestamp frame (type byte 09; 00 00 01 87 E0 8C CA CD ms since 1970) before
        // record 2 only.
        std::vector<std::uint8_t> capture = FixtureFrame(0).Kiss();
        // The timestamp frame sits between the two beacon frames. It is not counted as a record,
        // and only the record after it gets a reception time.
        Append(capture, std::vector<std::uint8_t>{0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0xC0});
        Append(capture, FixtureFrame(1).Kiss());
        Open(WriteCapture(QStringLiteral("stamped.kss"), capture));
        QCOMPARE(decoder_->records.Count(), 2u);
        AllEntriesWindow* entries = Views().ShowAllEntries();
        RawFrameWindow* frame = Views().ShowRawFrame();
        // Record 1 comes before any timestamp frame, so both windows say it has no reception time.
        QCOMPARE(entries->ReceptionTime()->text(), QStringLiteral("no reception time"));
        QCOMPARE(frame->ReceptionTime()->text(), QStringLiteral("no reception time"));
        Window().Navigator()->setValue(2);
        QCOMPARE(entries->ReceptionTime()->text(), QStringLiteral("Received 2023-05-03T07:38:56.077Z"));
        QCOMPARE(frame->ReceptionTime()->text(), QStringLiteral("Received 2023-05-03T07:38:56.077Z"));
        // The main window's box shows the same text as both windows.
        QCOMPARE(Window().ReceptionTimeBox()->text(), QStringLiteral("Received 2023-05-03T07:38:56.077Z"));
    }

    void bothWindowsFollowTheNavigator()
    {
        OpenFixture();
        AllEntriesWindow* entries = Views().ShowAllEntries();
        RawFrameWindow* frame = Views().ShowRawFrame();
        // The records are visited in the order 2, 3, 1, so each step changes the record on
        // display. FixtureFrame takes the 0-based index r - 1.
        for (int r : {2, 3, 1}) {
            Window().Navigator()->setValue(r);
            QCOMPARE(Cell(entries, 1, AllEntriesModel::Value), Window().ValueText(1));
            QCOMPARE(Cell(entries, 4, AllEntriesModel::Value), Window().ValueText(4));
            const BeaconFrameBuilder expected = FixtureFrame(r - 1);
            for (int byte : {29, 30, 41, 153, 154})
                QCOMPARE(DumpCell(frame, byte).data().toString(), Hex(expected.At(byte)));
        }
        QCOMPARE(Cell(entries, 1, AllEntriesModel::Value), QStringLiteral("19.12.2010 14:33:12"));
        Window().Navigator()->setValue(3);
        QCOMPARE(Cell(entries, 1, AllEntriesModel::Value), QStringLiteral("19.12.2010 14:35:12"));
        QCOMPARE(Cell(entries, 4, AllEntriesModel::Value), QStringLiteral("6"));

        // A window opened later starts on the record on display.
        entries->close();
        // The closed window is deleted before it is asked for again, so ShowAllEntries builds a
        // new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        entries = Views().ShowAllEntries();
        // The new window opens on record 3, the record on display, where entry 6 reads 35 / 10 =
        // 3.50.
        QCOMPARE(Cell(entries, 6, AllEntriesModel::Value), QStringLiteral("3.50"));
    }
};

QTEST_MAIN(AllEntriesAndRawFrameTest)
#include "all_entries_and_raw_frame_test.moc"
