// "File" > "Follow Capture" through the main window: a capture that grows after "Open"
// extends the counter, the navigator and the chart; the export follows it; a capture
// cut short or replaced ends the following. The tests poll by hand instead of waiting.
#include "follow_command.h"

#include "capture_generator.h"
#include "csv_export.h"
#include "decode_run.h"
#include "entry_chart.h"
#include "frame_builder.h"
#include "main_window.h"
#include "program_commands.h"
#include "all_entries_model.h"
#include "all_entries_window.h"
#include "open_command.h"
#include "tool_windows.h"

#include "test_files.h"
#include "test_locales.h"
#include "window_fixtures.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

using namespace qav1;
using namespace qav1::testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Beacon r (0, 1, ...) is 60 s after 19.12.2010 14:33:12 on the flight computer's clock
// for every r before it, and holds r + 1 as its reset count; slot 100 holds FEND and
// slot 101 FESC, so every frame carries two escapes.
Bytes Beacon(int r)
{
    return BeaconFrameBuilder().S32(29, 1292769192 + 60 * r).S32(37, r + 1).Byte(100, 0xC0).Byte(101, 0xDB).Kiss();
}

Bytes Beacons(int first, int last)
{
    Bytes bytes;
    for (int r = first; r <= last; ++r) Append(bytes, Beacon(r));
    return bytes;
}

}  // namespace

class FollowCommandTest : public ProgramTest {
    Q_OBJECT

private:
    void Write(const Bytes& bytes, QIODevice::OpenMode mode = QIODevice::Append)
    {
        QFile file(capture_);
        if (!file.open(QIODevice::WriteOnly | mode)) qFatal("cannot write %s", qPrintable(capture_));
        file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }

    void OpenFollowing()
    {
        window_->Actions().follow->setChecked(true);  // no capture yet: nothing is read
        QCOMPARE(decoder_->records.Count(), 0u);
        Open(capture_);
        QVERIFY(commands_->Follow().IsFollowing());
    }

    // The export a plain run writes for the capture as it stands now.
    QByteArray PlainExport()
    {
        DecoderState plain;
        const QString path = dir_->filePath(QStringLiteral("plain.csv"));
        const ExportStep exportStep = [&](const std::string& capture, const RecordTable& table, const ExportContext&) {
            return WriteCsvExportFile(path.toStdString(), capture, table, FixedLocale());
        };
        DecodeRun(plain, capture_.toStdString(), {}, exportStep);
        return Contents(path);
    }

    QString Counter() const { return window_->Counter()->text(); }
    QScrollBar& Navigator() const { return *window_->Navigator(); }
    QString ExportPath() const { return dir_->filePath(QStringLiteral("pass.csv")); }

    // Column of entry k's row in "All Entries", as shown.
    static QString AllEntriesCell(QWidget& window, int entry, int column)
    {
        const QAbstractItemModel& model = *window.findChild<QTableView*>()->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, 0).data(AllEntriesModel::kEntryRole).toInt() == entry)
                return model.index(row, column).data().toString();
        }
        return QStringLiteral("<no row>");
    }

    QString capture_;

private slots:
    void init()
    {
        StartProgram();
        commands_->Follow().SetExportInterval(std::chrono::hours(1));  // tests ask for exports themselves
        capture_ = WriteCapture(QStringLiteral("pass.kss"), {});
    }

    void cleanup() { EndProgram(); }

    void appendsExtendCounterNavigatorAndChart()
    {
        // Three beacons and the first 150 bytes of the fourth: that frame is held.
        const Bytes fourth = Beacon(3);
        Write(Beacons(0, 2));
        Write(Bytes(fourth.begin(), fourth.begin() + 150));
        OpenFollowing();
        QCOMPARE(Counter(), QStringLiteral("#1 / 3"));
        QCOMPARE(Navigator().maximum(), 3);
        QCOMPARE(window_->Chart()->RowCount(), 3);
        QCOMPARE(Contents(ExportPath()).count('\n'), 4);

        // The user is on record 1, not the last: the display stays there.
        Write(Bytes(fourth.begin() + 150, fourth.end()));
        const Bytes fifth = Beacon(4);
        Write(Bytes(fifth.begin(), fifth.begin() + 100));  // splits the escape at slot 100
        commands_->Follow().Poll();
        QCOMPARE(Counter(), QStringLiteral("#1 / 4"));
        QCOMPARE(Navigator().maximum(), 4);
        QCOMPARE(Navigator().value(), 1);
        QCOMPARE(window_->ValueText(1), QStringLiteral("19.12.2010 14:33:12"));
        QCOMPARE(window_->Chart()->RowCount(), 4);

        // On the last record, the display moves to the newest.
        Navigator().setValue(4);
        QCOMPARE(window_->ValueText(3), QStringLiteral("4"));
        Write(Bytes(fifth.begin() + 100, fifth.end()));
        Write(Beacon(5));
        commands_->Follow().Poll();
        QCOMPARE(Counter(), QStringLiteral("#6 / 6"));
        QCOMPARE(Navigator().maximum(), 6);
        QCOMPARE(window_->ValueText(1), QStringLiteral("19.12.2010 14:38:12"));
        QCOMPARE(window_->ValueText(3), QStringLiteral("6"));
        QCOMPARE(window_->Chart()->RowCount(), 6);
        // Within the export interval the export waits.
        QCOMPARE(Contents(ExportPath()).count('\n'), 4);

        // Switching the item off ends following and writes the export once more: the
        // export of a plain run on the finished capture, byte for byte.
        window_->Actions().follow->setChecked(false);
        QVERIFY(!commands_->Follow().IsFollowing());
        QCOMPARE(Contents(ExportPath()).count('\n'), 7);
        QCOMPARE(Contents(ExportPath()), PlainExport());
        QCOMPARE(window_->StatusLine()->text(), capture_ + QStringLiteral("    (following ended)"));
    }

    void exportIsRewrittenWhileRecordsArrive()
    {
        Write(Beacons(0, 0));
        OpenFollowing();
        commands_->Follow().SetExportInterval(std::chrono::milliseconds(0));
        const int before = commands_->Follow().ExportsWritten();
        commands_->Follow().Poll();  // nothing new: no export
        QCOMPARE(commands_->Follow().ExportsWritten(), before);
        Write(Beacons(1, 2));
        commands_->Follow().Poll();
        QCOMPARE(commands_->Follow().ExportsWritten(), before + 1);
        QCOMPARE(Contents(ExportPath()), PlainExport());
    }

    void heldFrameIsJudgedWhenFollowingEnds()
    {
        const Bytes second = Beacon(1);
        Write(Beacons(0, 0));
        OpenFollowing();
        Write(Bytes(second.begin(), second.end() - 1));  // all but its closing FEND
        commands_->Follow().Poll();
        QCOMPARE(Counter(), QStringLiteral("#1 / 1"));
        // Exit while following: the open frame is judged as at the end and rejected; the
        // export is written once more.
        window_->Actions().exit->trigger();
        QVERIFY(!commands_->Follow().IsFollowing());
        QCOMPARE(decoder_->records.Count(), 1u);
        QCOMPARE(Contents(ExportPath()), PlainExport());
    }

    void changedCaptureEndsFollowingAndKeepsTheRecords_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("status");
        QTest::newRow("cut short") << false << QStringLiteral("    (following ended: the capture became shorter)");
        QTest::newRow("replaced") << true << QStringLiteral("    (following ended: the capture was replaced by another file)");
    }

    void changedCaptureEndsFollowingAndKeepsTheRecords()
    {
        QFETCH(bool, replace);
        QFETCH(QString, status);
        Write(Beacons(0, 2));
        OpenFollowing();
        if (replace) {
            const QString other = dir_->filePath(QStringLiteral("other.kss"));
            QVERIFY(QFile::copy(capture_, other));
            QVERIFY(QFile::remove(capture_));
            QVERIFY(QFile::rename(other, capture_));
        } else {
            Write(Beacons(0, 0), QIODevice::Truncate);
        }
        commands_->Follow().Poll();
        QVERIFY(!commands_->Follow().IsFollowing());
        QVERIFY(!window_->Actions().follow->isChecked());
        QCOMPARE(window_->StatusLine()->text(), capture_ + status);
        QCOMPARE(Counter(), QStringLiteral("#1 / 3"));
        QCOMPARE(decoder_->records.Count(), 3u);
        QCOMPARE(window_->Chart()->RowCount(), 3);
    }

    // "Follow Capture" switched on after a plain "Open" goes on from where the reading
    // ended. Nothing is read again: a byte of the first record changed since stays as it
    // was read. The record on display, the chosen entry and the chart's zoom stay, and the
    // frame the writer had begun becomes a record once it is finished.
    void switchedOnAfterOpenGoesOnWithoutReadingAgain()
    {
        const Bytes fourth = Beacon(3);
        Write(Beacons(0, 2));
        Write(Bytes(fourth.begin(), fourth.begin() + 150));
        Open(capture_);
        QVERIFY(!commands_->Follow().IsFollowing());
        QCOMPARE(Counter(), QStringLiteral("#1 / 3"));
        Navigator().setValue(2);
        window_->ChooseEntry(31);
        EntryChart& chart = *window_->Chart();
        const ViewRange whole = chart.FullView();
        // As near the first record as the chart lets the view go; with three records any
        // zoom ends nearer record 3 than record 2, and so shows the last record.
        chart.SetView({.xMin = 0.9, .xMax = 2.9, .yMin = whole.yMin, .yMax = whole.yMax});
        const ViewRange zoomed = chart.View();
        QCOMPARE(zoomed.xMax, 2.9);

        // Record 1's reset count (bytes 37..40 of the file) becomes 0x01010101.
        {
            QFile file(capture_);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(37));
            file.write(QByteArray(4, '\x01'));
        }
        DecoderState reread;
        DecodeRun(reread, capture_.toStdString(), {}, ExportStep(), {});
        QCOMPARE(reread.records.Slot(1).resetCount, 0x01010101);

        window_->Actions().follow->setChecked(true);
        QVERIFY(commands_->Follow().IsFollowing());
        QCOMPARE(window_->StatusLine()->text(), capture_ + QStringLiteral("    (following)"));
        Write(Bytes(fourth.begin() + 150, fourth.end()));
        Write(Beacon(4));
        commands_->Follow().Poll();

        QCOMPARE(Counter(), QStringLiteral("#2 / 5"));
        QCOMPARE(window_->ValueText(3), QStringLiteral("2"));
        QCOMPARE(decoder_->records.Slot(1).resetCount, 1);
        QCOMPARE(decoder_->records.Slot(4).resetCount, 4);
        QCOMPARE(decoder_->records.Slot(5).resetCount, 5);
        QVERIFY(window_->EntryButton(31)->isChecked());
        QCOMPARE(chart.ChartedEntry(), 31);
        QCOMPARE(chart.RowCount(), 5);
        // The zoom is kept, moved along by the two records that arrived.
        QCOMPARE(chart.View().xMin, zoomed.xMin + 2.0);
        QCOMPARE(chart.View().xMax, zoomed.xMax + 2.0);
        QCOMPARE(chart.View().yMin, zoomed.yMin);
        QCOMPARE(chart.View().yMax, zoomed.yMax);
    }

    // Records that arrive move a view along only when it shows the last record: a view of
    // everything shows everything again, a zoom onto the last records shifts by the new
    // ones, and a zoom elsewhere stays where the user put it.
    void aZoomedViewMovesAlongOnlyWhenItShowsTheLastRecord_data()
    {
        QTest::addColumn<double>("fromBefore");  // 0: the whole view
        QTest::addColumn<double>("toBefore");
        QTest::addColumn<double>("fromAfter");
        QTest::addColumn<double>("toAfter");
        QTest::newRow("everything") << 0.0 << 0.0 << 1.0 << 12.0;
        QTest::newRow("zoomed onto the last records") << 6.0 << 10.0 << 8.0 << 12.0;
        QTest::newRow("zoomed onto the first records") << 2.0 << 6.0 << 2.0 << 6.0;
    }

    void aZoomedViewMovesAlongOnlyWhenItShowsTheLastRecord()
    {
        QFETCH(double, fromBefore);
        QFETCH(double, toBefore);
        QFETCH(double, fromAfter);
        QFETCH(double, toAfter);
        Write(Beacons(0, 9));
        OpenFollowing();
        EntryChart& chart = *window_->Chart();
        const double low = chart.FullView().yMin, high = chart.FullView().yMax;
        if (fromBefore > 0.0) chart.SetView({.xMin = fromBefore, .xMax = toBefore, .yMin = low, .yMax = high});
        Write(Beacons(10, 11));
        commands_->Follow().Poll();
        QCOMPARE(chart.RowCount(), 12);
        QCOMPARE(chart.View().xMin, fromAfter);
        QCOMPARE(chart.View().xMax, toAfter);
        QCOMPARE(chart.View().yMin, low);
        QCOMPARE(chart.View().yMax, high);
        if (fromBefore == 0.0) QCOMPARE(chart.View(), chart.FullView());
    }

    // A capture that cannot be opened leaves the followed one on display and followed.
    void aCaptureThatCannotBeOpenedLeavesTheFollowedOneFollowed()
    {
        Write(Beacons(0, 1));
        OpenFollowing();
        QTimer boxAnswer;  // accepts the "Open Error" box
        connect(&boxAnswer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        boxAnswer.start(10);
        Open(dir_->path());
        boxAnswer.stop();
        QVERIFY(commands_->Follow().IsFollowing());
        QCOMPARE(window_->StatusLine()->text(),
                 dir_->path() + QStringLiteral("    (not opened: %1)").arg(QString::fromLocal8Bit(std::strerror(EISDIR))));
        QCOMPARE(ChosenPath(), capture_);
        Write(Beacons(2, 2));
        commands_->Follow().Poll();
        QCOMPARE(Counter(), QStringLiteral("#1 / 3"));
    }

    // The first export of a followed capture yields to the window between its blocks. A
    // capture dropped then starts nothing, and "Follow Capture" cannot be switched, so the
    // export is written whole from the records it was given, and following begins.
    void firstExportIsWholeWhateverComesThroughItsEvents()
    {
        // Sixteen blocks of the export and more: the window gets its events between some.
        Write(Beacons(0, 4199));
        const QString other = WriteCapture(QStringLiteral("other.kss"), Beacons(0, 9));
        commands_->Open().Pacer().SetInterval(std::chrono::nanoseconds(0));
        bool opening = false;
        bool dropped = false;
        bool followSwitchable = true;
        QTimer duringExport;
        duringExport.setInterval(0);
        connect(&duringExport, &QTimer::timeout, this, [&] {
            // The capture is kept open for following once it is read: the export is on.
            if (dropped || !opening || !commands_->Follow().IsFollowing()) return;
            dropped = true;
            followSwitchable = window_->Actions().follow->isEnabled();
            emit window_->CapturesDropped({other});
        });
        duringExport.start();
        opening = true;
        OpenFollowing();
        opening = false;
        duringExport.stop();
        QCoreApplication::processEvents();

        QVERIFY(dropped);
        QVERIFY(!followSwitchable);
        QVERIFY(window_->Actions().follow->isEnabled());
        QCOMPARE(decoder_->records.Count(), 4200u);
        QCOMPARE(Counter(), QStringLiteral("#1 / 4200"));
        QVERIFY(commands_->Follow().IsFollowing());
        QCOMPARE(window_->StatusLine()->text(), capture_ + QStringLiteral("    (following)"));
        QCOMPARE(Contents(ExportPath()), PlainExport());
    }

    // What the run reported stays on the status line when following begins.
    void failedFirstExportIsStillReportedWhileFollowing()
    {
        Write(Beacons(0, 2));
        QVERIFY(WriteFile(ExportPath(), QByteArray("the user's own notes\n")));
        OpenFollowing();
        const QString status = window_->StatusLine()->text();
        QVERIFY2(status.startsWith(capture_ + QStringLiteral("    (CSV export not written: ")), qPrintable(status));
        QVERIFY2(status.endsWith(QStringLiteral(")    (following)")), qPrintable(status));
        QCOMPARE(Contents(ExportPath()), QByteArray("the user's own notes\n"));
    }

    // "All Entries" gives the statistics of every record so far, those that arrived too.
    void allEntriesStatisticsCoverTheRecordsThatArrive()
    {
        Write(Beacons(0, 1));  // reset counts 1 and 2
        OpenFollowing();
        QWidget& allEntries = *commands_->Windows().ShowAllEntries();
        QCOMPARE(AllEntriesCell(allEntries, 3, AllEntriesModel::Minimum), QStringLiteral("1.00"));
        QCOMPARE(AllEntriesCell(allEntries, 3, AllEntriesModel::Maximum), QStringLiteral("2.00"));
        QCOMPARE(AllEntriesCell(allEntries, 3, AllEntriesModel::Mean), QStringLiteral("1.50"));
        Write(Beacons(2, 4));  // reset counts 3, 4 and 5
        commands_->Follow().Poll();
        QCOMPARE(AllEntriesCell(allEntries, 3, AllEntriesModel::Minimum), QStringLiteral("1.00"));
        QCOMPARE(AllEntriesCell(allEntries, 3, AllEntriesModel::Maximum), QStringLiteral("5.00"));
        QCOMPARE(AllEntriesCell(allEntries, 3, AllEntriesModel::Mean), QStringLiteral("3.00"));
    }
};

QTEST_MAIN(FollowCommandTest)
#include "follow_command_test.moc"
