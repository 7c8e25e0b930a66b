// "File" > "Open Archive…" and "Import into Archive…" through the main window: captures made
// by the frame builder are imported into an archive, which the window shows in archive
// order through the navigator, the chart, "Raw Frame" and the TLM report.
#include "archive_command.h"

#include "entry_chart.h"
#include "frame_builder.h"
#include "main_window.h"
#include "program_commands.h"

#include "test_files.h"
#include "window_fixtures.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include <cstdint>
#include <vector>

using namespace qav1;
using namespace qav1::testsupport;

namespace {

// 19.12.2010 14:33:12 on the flight computer's clock.
constexpr std::int32_t kPassStart = 1292769192;
// 2023-05-03T07:38:56.000Z: 1,683,099,536 s since 1970.
constexpr std::uint64_t kHeardMs = 1'683'099'536'000;

BeaconFrameBuilder Beacon(std::int32_t resetCount, std::int32_t satelliteTime)
{
    BeaconFrameBuilder beacon;
    beacon.S32(29, satelliteTime).S32(37, resetCount);
    return beacon;
}

// A KISS timestamp frame: type byte 9 and the milliseconds since 1970, eight bytes
// big-endian; the beacon frame right after it was received then.
std::vector<std::uint8_t> Timestamp(std::uint64_t ms)
{
    std::vector<std::uint8_t> content{0x09};
    for (int shift = 56; shift >= 0; shift -= 8) content.push_back(static_cast<std::uint8_t>(ms >> shift));
    return KissFrame(content);
}

std::vector<std::uint8_t> Capture(std::initializer_list<std::vector<std::uint8_t>> frames)
{
    std::vector<std::uint8_t> capture;
    for (const auto& frame : frames) Append(capture, frame);
    return capture;
}

// The passes of the tests. Pass A: a1 and a2, 30 s apart, heard then. Pass B two hours
// later: b1 and b2, heard then, a1 again without a time, and z of an earlier reset (6)
// with a later clock, heard at no known time. Archive order: z (reset 6), then by the
// clock a1, a2, b1, b2.
const BeaconFrameBuilder kA1 = Beacon(7, kPassStart);
const BeaconFrameBuilder kA2 = Beacon(7, kPassStart + 30);
const BeaconFrameBuilder kB1 = Beacon(7, kPassStart + 7200);
const BeaconFrameBuilder kB2 = Beacon(7, kPassStart + 7230);
const BeaconFrameBuilder kZ = Beacon(6, kPassStart + 99999);

std::vector<std::uint8_t> PassA()
{
    return Capture({Timestamp(kHeardMs), kA1.Kiss(), Timestamp(kHeardMs + 30'000), kA2.Kiss()});
}

std::vector<std::uint8_t> PassB()
{
    return Capture({Timestamp(kHeardMs + 7'200'000), kB1.Kiss(), Timestamp(kHeardMs + 7'230'000), kB2.Kiss(),
                    kA1.Kiss(), kZ.Kiss()});
}

}  // namespace

class ArchiveCommandTest : public ProgramTest {
    Q_OBJECT

private:
    MainWindow& Window() { return *window_; }
    QString ArchivePath() const { return dir_->filePath(QStringLiteral("passes.sqlite")); }

    // "Import into Archive…" with the dialogs answered: the archive (asked for only while
    // none is open) and the sources.
    void Import(const QStringList& sources, const QString& archive = {})
    {
        if (!archive.isEmpty()) chooser_.archiveAnswers << archive;
        chooser_.sourceAnswers << sources;
        Window().Actions().importArchive->trigger();
    }

    void OpenArchive(const QString& path)
    {
        chooser_.archiveAnswers << path;
        Window().Actions().openArchive->trigger();
    }

    // The satellite times of records 1..n as the value box of entry 1 shows them.
    QStringList ShownTimes()
    {
        QStringList times;
        for (int k = 1; k <= Window().Navigator()->maximum(); ++k) {
            Window().Navigator()->setValue(k);
            times << Window().ValueText(1);
        }
        return times;
    }

private slots:
    void init() { StartProgram(); }
    void cleanup() { EndProgram(); }

    void importIntoANewArchiveShowsEachBeaconOnceInArchiveOrder()
    {
        const QString passA = WriteCapture(QStringLiteral("passA.kss"), PassA());
        const QString passB = WriteCapture(QStringLiteral("passB.kss"), PassB());
        // Pass B first: the order of import does not decide the order shown.
        Import({passB, passA}, ArchivePath());

        QCOMPARE(chooser_.archiveMayBeNew, QList<bool>{true});
        QVERIFY(QFile::exists(ArchivePath()));
        // Pass B: 4 beacons, all new; pass A: a1 is there already, a2 is new.
        QCOMPARE(Window().StatusLine()->text(),
                 ArchivePath() + QStringLiteral("    (passB.kss: 4 beacons, 4 new; passA.kss: 2 beacons, 1 new)"));
        QVERIFY(commands_->Archive().ShowsArchive());
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 5"));
        QCOMPARE(Window().Navigator()->maximum(), 5);
        QCOMPARE(ShownTimes(), (QStringList{QStringLiteral("20.12.2010 18:19:51"), QStringLiteral("19.12.2010 14:33:12"),
                                            QStringLiteral("19.12.2010 14:33:42"), QStringLiteral("19.12.2010 16:33:12"),
                                            QStringLiteral("19.12.2010 16:33:42")}));
        QCOMPARE(Window().ValueText(3), QStringLiteral("7"));
        Window().Navigator()->setValue(1);
        QCOMPARE(Window().ValueText(3), QStringLiteral("6"));
        // a1 was heard without a time in pass B and at kHeardMs in pass A: the earliest counts.
        Window().Navigator()->setValue(2);
        QCOMPARE(Window().ReceptionTimeBox()->text(), QStringLiteral("Received 2023-05-03T07:38:56.000Z"));
        Window().Navigator()->setValue(1);
        QCOMPARE(Window().ReceptionTimeBox()->text(), QStringLiteral("no reception time"));

        // "Raw Frame" reads each record's frame as the archive holds it, closing FEND included.
        const std::vector<const BeaconFrameBuilder*> inOrder = {&kZ, &kA1, &kA2, &kB1, &kB2};
        for (std::uint32_t k = 1; k <= 5; ++k) {
            std::vector<std::uint8_t> expected = inOrder[k - 1]->Content();
            expected.push_back(0xC0);
            const auto kept = commands_->Records().FrameOf(k);
            QVERIFY2(std::vector<std::uint8_t>(kept.begin(), kept.end()) == expected, qPrintable(QString::number(k)));
        }

        // The TLM report of the record on display goes next to the archive.
        const TlmOutcome tlm = commands_->WriteTlmFile();
        QCOMPARE(tlm.kind, TlmOutcome::Kind::Written);
        QCOMPARE(tlm.path, dir_->filePath(QStringLiteral("passes.tlm")));
    }

    void receptionTimeAxisSpansTheArchiveWithAGapBetweenPasses()
    {
        Import({WriteCapture(QStringLiteral("passA.kss"), PassA()), WriteCapture(QStringLiteral("passB.kss"), PassB())},
               ArchivePath());
        EntryChart& chart = *Window().Chart();
        QVERIFY(chart.HasReceptionTimes());
        chart.SetAxis(ChartAxis::ReceptionTime);
        // z has no reception time; the others along the time they were first heard.
        QCOMPARE(chart.RowsLeftOut(), 1);
        const std::vector<double> heard = {double(kHeardMs), double(kHeardMs + 30'000), double(kHeardMs + 7'200'000),
                                           double(kHeardMs + 7'230'000)};
        QCOMPARE(chart.Samples().xs, heard);
        QCOMPARE(chart.Samples().rows, (std::vector<int>{2, 3, 4, 5}));
        // The axis runs from the first to the last reception; the two hours between the
        // passes are a gap: two pieces of line, a1-a2 and b1-b2.
        QCOMPARE(chart.FullView().xMin, heard.front());
        QCOMPARE(chart.FullView().xMax, heard.back());
        QCOMPARE(chart.Pieces().size(), std::size_t{2});
    }

    void importIntoTheOpenArchiveKeepsTheRecordOnDisplay()
    {
        Import({WriteCapture(QStringLiteral("passA.kss"), PassA())}, ArchivePath());
        // The archive opened by a program just started.
        const QByteArray archive = Contents(ArchivePath());
        EndProgram();
        StartProgram();
        QFile file(ArchivePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(archive), archive.size());
        file.close();
        OpenArchive(ArchivePath());
        QCOMPARE(chooser_.archiveMayBeNew, QList<bool>{false});
        QCOMPARE(Window().StatusLine()->text(), ArchivePath());
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 2"));
        Window().Navigator()->setValue(2);
        Window().ChooseEntry(27);

        // The open archive is the one imported into: no archive dialog this time.
        const QString passB = WriteCapture(QStringLiteral("passB.kss"), PassB());
        Import({passB});
        QCOMPARE(chooser_.archiveMayBeNew, QList<bool>{false});
        QCOMPARE(Window().StatusLine()->text(),
                 ArchivePath() + QStringLiteral("    (passB.kss: 4 beacons, 3 new)"));
        // a2, shown as record 2, is record 3 now that z of reset 6 comes first: the same
        // beacon stays on display.
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#3 / 5"));
        QCOMPARE(Window().Chart()->ChartedEntry(), 27);
        QCOMPARE(Window().Chart()->RowCount(), 5);
        QCOMPARE(Window().ValueText(1), QStringLiteral("19.12.2010 14:33:42"));
    }

    void theFirstPageIsShownWhileTheRestIsReadAndTheRecordChosenThenStays()
    {
        Import({WriteCapture(QStringLiteral("passA.kss"), PassA()), WriteCapture(QStringLiteral("passB.kss"), PassB())},
               ArchivePath());
        struct Case {
            const char* name;
            std::uint32_t firstPage;
            QList<int> shownCounts;  // the window's records at each replacement
            QString counter;         // after the open, the user having gone to the first page's last record
        };
        const Case cases[] = {
            // Two of the five first, then all five, on the record the user went to.
            {"a page of two", 2, {2, 5}, QStringLiteral("#2 / 5")},
            {"a page of one", 1, {1, 5}, QStringLiteral("#1 / 5")},
            // An archive that fits in the first page is shown once, from record 1.
            {"the whole archive in the page", 5, {5}, QStringLiteral("#1 / 5")},
            {"a page larger than the archive", 4096, {5}, QStringLiteral("#1 / 5")},
        };
        for (const Case& c : cases) {
            commands_->Archive().SetFirstPageRecords(c.firstPage);
            QList<int> counts;
            int navigatorMaximum = -1;
            const auto connection = connect(&commands_->Archive(), &ArchiveCommand::RecordsReplaced, this, [&] {
                counts << static_cast<int>(commands_->Records().Count());
                // When the whole archive replaces the first page, the window still shows the
                // page: the user went to its last record meanwhile.
                if (counts.size() == 2) {
                    navigatorMaximum = Window().Navigator()->maximum();
                    Window().Navigator()->setValue(navigatorMaximum);
                }
            });
            OpenArchive(ArchivePath());
            disconnect(connection);
            QVERIFY2(counts == c.shownCounts, c.name);
            if (c.shownCounts.size() == 2) QVERIFY2(navigatorMaximum == static_cast<int>(c.firstPage), c.name);
            QVERIFY2(Window().Counter()->text() == c.counter, c.name);
            QVERIFY2(Window().Chart()->RowCount() == 5, c.name);
            QVERIFY(commands_->Archive().ShowsArchive());
        }
        // The last record of the page of two is a1, and it stays shown.
        commands_->Archive().SetFirstPageRecords(2);
        connect(&commands_->Archive(), &ArchiveCommand::RecordsReplaced, this, [this] {
            if (commands_->Records().Count() == 5) Window().Navigator()->setValue(2);
        });
        OpenArchive(ArchivePath());
        QCOMPARE(Window().ValueText(1), QStringLiteral("19.12.2010 14:33:12"));
    }

    void aFileThatIsNoArchiveIsRefusedAndLeftAsItWas()
    {
        const QString text = dir_->filePath(QStringLiteral("notes.txt"));
        const QByteArray notes = "2023-05-03 is not an archive\n";
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(notes);
        file.close();
        Open(WriteCapture(QStringLiteral("passA.kss"), PassA()));
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 2"));

        // Nothing to show: the capture before stays on display.
        OpenArchive(text);
        QVERIFY(Window().StatusLine()->text().startsWith(text + QStringLiteral("    (archive not opened: ")));
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 2"));
        QVERIFY(Window().Navigator()->isEnabled());
        QVERIFY(!commands_->Archive().ShowsArchive());

        Import({dir_->filePath(QStringLiteral("passA.kss"))}, text);
        QVERIFY(Window().StatusLine()->text().startsWith(text + QStringLiteral("    (nothing imported: ")));
        QCOMPARE(Contents(text), notes);
    }

    void aCaptureOpenedAfterTheArchiveTakesTheTlmReport()
    {
        Import({WriteCapture(QStringLiteral("passA.kss"), PassA())}, ArchivePath());
        QVERIFY(commands_->Archive().ShowsArchive());
        Open(WriteCapture(QStringLiteral("passB.kss"), PassB()));
        QVERIFY(!commands_->Archive().ShowsArchive());
        QCOMPARE(commands_->WriteTlmFile().path, dir_->filePath(QStringLiteral("passB.tlm")));
        // With the capture on display, an import asks for the archive again.
        Import({dir_->filePath(QStringLiteral("passB.kss"))}, ArchivePath());
        QCOMPARE(chooser_.archiveMayBeNew, (QList<bool>{true, true}));
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 5"));
    }

    void followSwitchedOnOverTheArchiveKeepsIt()
    {
        // The capture stays open after its run, to be followed on; an archive shown since
        // replaces its records. Following switched on over the archive neither goes on
        // from the capture's end into the archive's records nor reads the capture again:
        // the archive stays, and the next capture opened is followed.
        Import({WriteCapture(QStringLiteral("passB.kss"), PassB())}, ArchivePath());
        Open(WriteCapture(QStringLiteral("passA.kss"), PassA()));
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 2"));
        OpenArchive(ArchivePath());
        QVERIFY(commands_->Archive().ShowsArchive());
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 4"));  // b1, b2, a1, z
        Window().Actions().follow->setChecked(true);
        QVERIFY(!commands_->Follow().IsFollowing());
        QVERIFY(commands_->Archive().ShowsArchive());
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 4"));
        Window().Actions().follow->setChecked(false);
    }
};

QTEST_MAIN(ArchiveCommandTest)
#include "archive_command_test.moc"
