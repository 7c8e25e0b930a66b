// What the window shows, and when another source takes its place: only once that source has
// something to show. Until then the records, the value boxes, the chart and the status line
// stay those of the source before; a command that cannot apply to what is on display says so.
#include "on_display.h"

#include "entry_chart.h"
#include "frame_builder.h"
#include "main_window.h"
#include "program_commands.h"

#include "window_fixtures.h"

#include <QAction>
#include <QFile>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <cstdint>
#include <initializer_list>
#include <vector>

using namespace qav1;
using namespace qav1::testsupport;

namespace {

// 19.12.2010 14:33:12 on the flight computer's clock.
constexpr std::int32_t kClock = 1292769192;

// One beacon frame per clock offset (seconds after kClock), reset count 7.
std::vector<std::uint8_t> Beacons(std::initializer_list<int> offsets)
{
    std::vector<std::uint8_t> capture;
    for (const int offset : offsets) {
        BeaconFrameBuilder frame;
        frame.S32(29, kClock + offset).S32(37, 7);
        Append(capture, frame.Kiss());
    }
    return capture;
}

// n beacon frames, one second apart.
std::vector<std::uint8_t> ManyBeacons(int n)
{
    std::vector<std::uint8_t> capture;
    for (int r = 1; r <= n; ++r) {
        BeaconFrameBuilder frame;
        frame.S32(29, kClock + r).S32(37, 7);
        Append(capture, frame.Kiss());
    }
    return capture;
}

}  // namespace

class OnDisplayTest : public ProgramTest {
    Q_OBJECT

private:
    MainWindow& Window() { return *window_; }
    QString Counter() { return window_->Counter()->text(); }
    QString Status() { return window_->StatusLine()->text(); }
    QString ArchivePath() const { return dir_->filePath(QStringLiteral("passes.sqlite")); }

    void Import(const QStringList& sources, const QString& archive = {})
    {
        if (!archive.isEmpty()) chooser_.archiveAnswers << archive;
        chooser_.sourceAnswers << sources;
        Window().Actions().importArchive->trigger();
    }

    // A capture of three beacons opened, with record 2 on display.
    QString OpenThreeOnSecond()
    {
        const QString capture = WriteCapture(QStringLiteral("first.kss"), Beacons({0, 60, 120}));
        Open(capture);
        Window().Navigator()->setValue(2);
        return capture;
    }

private slots:
    void init() { StartProgram(); }
    void cleanup() { EndProgram(); }

    // Ticking "Follow Capture" over an archive neither reads the capture opened before nor
    // drops the archive: the item only says that the next capture opened is followed.
    void followOverAnArchiveKeepsTheArchive()
    {
        Open(WriteCapture(QStringLiteral("earlier.kss"), Beacons({0, 60, 120})));
        Import({WriteCapture(QStringLiteral("pass.kss"), Beacons({0, 30}))}, ArchivePath());
        QVERIFY(commands_->Archive().ShowsArchive());
        Window().Navigator()->setValue(2);
        const QString shownTime = Window().ValueText(1);

        Window().Actions().follow->setChecked(true);
        QVERIFY(commands_->Archive().ShowsArchive());
        QVERIFY(!commands_->Follow().IsFollowing());
        QCOMPARE(Counter(), QStringLiteral("#2 / 2"));
        QCOMPARE(Window().ValueText(1), shownTime);
        QCOMPARE(ChosenPath(), ArchivePath());
        QCOMPARE(Status(), ArchivePath() + QStringLiteral(
                                               "    (an archive is not followed: the next capture opened is followed)"));

        // The next capture opened is followed.
        Open(WriteCapture(QStringLiteral("next.kss"), Beacons({0})));
        QVERIFY(commands_->Follow().IsFollowing());
        QVERIFY(!commands_->Archive().ShowsArchive());
        Window().Actions().follow->setChecked(false);
    }

    // An import into the archive on display keeps the beacon on display, wherever the new
    // records put it: offsets 0, 60, 120 with 120 shown, then 30 and 90 imported, make
    // 120 the fifth of five.
    void importKeepsTheBeaconOnDisplay()
    {
        Import({WriteCapture(QStringLiteral("a.kss"), Beacons({0, 60, 120}))}, ArchivePath());
        QCOMPARE(Counter(), QStringLiteral("#1 / 3"));
        Window().Navigator()->setValue(3);
        const QString shownTime = Window().ValueText(1);
        Window().Navigator()->setValue(1);
        QVERIFY(Window().ValueText(1) != shownTime);
        Window().Navigator()->setValue(3);

        Import({WriteCapture(QStringLiteral("b.kss"), Beacons({30, 90}))});
        QCOMPARE(Counter(), QStringLiteral("#5 / 5"));
        QCOMPARE(Window().ValueText(1), shownTime);
    }

    // A capture that opens but cannot be read from its first byte has nothing to show:
    // the capture before stays whole, and the status line says why for a while.
    void aCaptureThatCannotBeReadLeavesTheOneBefore()
    {
        const QString unreadable = QStringLiteral("/proc/self/mem");
        QFile probe(unreadable);
        if (!probe.open(QIODevice::ReadOnly) || probe.read(1).size() == 1)
            QSKIP("/proc/self/mem cannot be opened here, or its first byte reads");
        probe.close();
        const QString first = OpenThreeOnSecond();
        const QString shownTime = Window().ValueText(1);

        Open(unreadable);
        QCOMPARE(Counter(), QStringLiteral("#2 / 3"));
        QCOMPARE(Window().ValueText(1), shownTime);
        QCOMPARE(Window().Chart()->RowCount(), 3);
        QCOMPARE(ChosenPath(), first);
        QVERIFY2(Status().startsWith(unreadable + QStringLiteral("    (reading stopped early at byte 0: ")),
                 qPrintable(Status()));
        QVERIFY(Window().StatusLine()->ShowsPassing());
        Window().Navigator()->setValue(3);
        QCOMPARE(Counter(), QStringLiteral("#3 / 3"));
        QCOMPARE(commands_->WriteTlmFile().path, dir_->filePath(QStringLiteral("first.tlm")));
    }

    // During a long read the window shows the capture before, status line included; Esc
    // leaves it there as it was.
    void escDuringAReadLeavesTheCaptureBefore()
    {
        const QString first = OpenThreeOnSecond();
        Window().Navigator()->setValue(3);
        const QString thirdTime = Window().ValueText(1);
        Window().Navigator()->setValue(2);
        const QString shownTime = Window().ValueText(1);
        const QString statusBefore = Status();
        QCOMPARE(statusBefore, first);
        const QString big = WriteCapture(QStringLiteral("big.kss"), ManyBeacons(4000));

        // Inside the run, once it has read part of the capture: what the window shows, then Esc.
        QStringList during;
        QTimer watcher;
        watcher.setInterval(0);
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (!Window().Actions().cancelRun->isEnabled() || Window().RunProgress()->value() <= 0) return;
            watcher.stop();
            during << Counter() << Window().ValueText(1) << Status();
            Window().Actions().cancelRun->trigger();  // Esc
        });
        commands_->Open().Pacer().SetInterval(std::chrono::nanoseconds(0));
        watcher.start();
        commands_->Open().OpenCapture(big);

        QCOMPARE(during, (QStringList{QStringLiteral("#2 / 3"), shownTime, statusBefore}));
        QCOMPARE(Counter(), QStringLiteral("#2 / 3"));
        QCOMPARE(Window().ValueText(1), shownTime);
        QCOMPARE(Window().Chart()->RowCount(), 3);
        QCOMPARE(ChosenPath(), first);
        QCOMPARE(Status(), big + QStringLiteral("    (reading cancelled: nothing exported)"));
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("big.csv"))));
        // The records before are whole: every one of them can be shown again.
        Window().Navigator()->setValue(3);
        QCOMPARE(Counter(), QStringLiteral("#3 / 3"));
        QCOMPARE(Window().ValueText(1), thirdTime);
    }
};

QTEST_MAIN(OnDisplayTest)
#include "on_display_test.moc"
