// Faulty captures opened through the main window's "Open": each row gives the fault and what
// the window must show afterwards. (A missing file and ending the program during a run are
// tested with the Open command itself.)
#include "capture_generator.h"
#include "csv_export.h"
#include "entry_chart.h"
#include "frame_builder.h"
#include "main_window.h"
#include "program_commands.h"

#include "test_files.h"
#include "test_locales.h"
#include "window_fixtures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qav1;
using namespace qav1::testsupport;

namespace {

enum class Layout { EmptyFile, Folder, ExportNameIsAFolder };

// Where the program is when the user ends it.
enum class LongRun { ReadingAFendLessCapture, WritingTheExport, WaitingForAPipeWithoutWriter };

QStringList Listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace

class WindowFaultsTest : public ProgramTest {
    Q_OBJECT

private slots:
    void init() { StartProgram(); }
    void cleanup() { EndProgram(); }

    void openingAFaultyCapture_data()
    {
        QTest::addColumn<int>("layoutNumber");
        QTest::addColumn<int>("openError");     // 0: the run completes
        QTest::addColumn<QString>("counter");   // the counter afterwards
        QTest::addColumn<int>("exportLines");   // of pass1.csv; -1: none may exist
        QTest::addColumn<bool>("statusNamesExportFailure");
        QTest::addColumn<QString>("statusNote");  // after the capture's path, unless the export failed

        // A capture without beacon frames is read and exported (its header), and the status
        // line says what qav1-decode says of it; a folder is not opened at all, so the window
        // stays as it was before the "Open", here without any capture.
        QTest::newRow("empty capture")
            << int(Layout::EmptyFile) << 0 << QStringLiteral("#0 / 0") << 1 << false
            << QStringLiteral("    (no beacon frames found: is this a capture of the satellite's beacon? 0 bytes and 0 "
                              "frames read)");
        QTest::newRow("folder") << int(Layout::Folder) << EISDIR << QString() << -1 << false
                                << QStringLiteral("    (not opened: %1)").arg(QString::fromLocal8Bit(std::strerror(EISDIR)));
        QTest::newRow("export name taken by a folder")
            << int(Layout::ExportNameIsAFolder) << 0 << QStringLiteral("#1 / 3") << -1 << true << QString();
    }

    void openingAFaultyCapture()
    {
        QFETCH(int, layoutNumber);
        const auto layout = static_cast<Layout>(layoutNumber);
        QFETCH(int, openError);
        QFETCH(QString, counter);
        QFETCH(int, exportLines);
        QFETCH(bool, statusNamesExportFailure);
        QFETCH(QString, statusNote);

        const QString capture = dir_->filePath(QStringLiteral("pass1.kss"));
        const QString exportPath = dir_->filePath(QStringLiteral("pass1.csv"));
        switch (layout) {
        case Layout::EmptyFile: {
            QFile file(capture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            break;
        }
        case Layout::Folder:
            QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("pass1.kss")));
            break;
        case Layout::ExportNameIsAFolder: {
            QFile file(capture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const std::vector<std::uint8_t> bytes = testsupport::SampleCapture(3, 4);
            file.write(QByteArray::fromStdString(std::string(bytes.begin(), bytes.end())));
            QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("pass1.csv")));
            break;
        }
        }

        chooser_.answers << capture;

        QStringList boxes;
        QTimer boxWatcher;  // answers every box the run shows, noting caption and text
        connect(&boxWatcher, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + QStringLiteral("|") + box->text();
                box->accept();
            }
        });
        boxWatcher.start(10);
        window_->Actions().open->trigger();
        boxWatcher.stop();

        if (openError != 0) {
            QCOMPARE(boxes, QStringList{QStringLiteral("Open Error|The following error with %1 occured: \r\nError # %2\r\n%3")
                                            .arg(capture)
                                            .arg(openError)
                                            .arg(QString::fromLocal8Bit(std::strerror(openError)))});
        } else {
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QStringLiteral(", "))));
        }
        QCOMPARE(window_->Counter()->text(), counter);
        QCOMPARE(window_->StatusLine()->text().startsWith(capture + QStringLiteral("    (CSV export not written: ")),
                 statusNamesExportFailure);
        if (!statusNamesExportFailure) QCOMPARE(window_->StatusLine()->text(), capture + statusNote);
        QVERIFY(window_->Actions().open->isEnabled());
        QVERIFY(!window_->testAttribute(Qt::WA_SetCursor) || window_->cursor().shape() != Qt::WaitCursor);
        if (exportLines < 0) {
            QVERIFY(!QFileInfo(exportPath).isFile());
        } else {
            QFile exported(exportPath);
            QVERIFY(exported.open(QIODevice::ReadOnly));
            QCOMPARE(exported.readAll().count("\r\n"), exportLines);
        }
        // Nothing else appeared next to the capture: no temporary export was left behind.
        QStringList expected;
        if (exportLines >= 0 || layout == Layout::ExportNameIsAFolder) expected << QStringLiteral("pass1.csv");
        expected << QStringLiteral("pass1.kss");
        QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 expected);
    }

    // Exit at any moment of a long run ends the program and leaves the earlier export as it
    // was: inside one long reader step, while the export is written, and while the capture
    // (a pipe that no process writes) has no byte to give.
    void exitDuringALongRunKeepsTheEarlierExport_data()
    {
        QTest::addColumn<int>("when");
        QTest::newRow("reading a capture without FEND") << int(LongRun::ReadingAFendLessCapture);
        QTest::newRow("writing the export") << int(LongRun::WritingTheExport);
        QTest::newRow("waiting for a pipe without writer") << int(LongRun::WaitingForAPipeWithoutWriter);
    }

    void exitDuringALongRunKeepsTheEarlierExport()
    {
        QFETCH(int, when);
        const QString capture = dir_->filePath(QStringLiteral("pass1.kss"));
        const QString exportPath = dir_->filePath(QStringLiteral("pass1.csv"));
        const QByteArray earlier = QByteArray::fromStdString(CsvHeaderLine()) + "an earlier record;\r\n";
        QVERIFY(WriteFile(exportPath, earlier));
        qint64 captureBytes = 0;
        switch (static_cast<LongRun>(when)) {
        case LongRun::ReadingAFendLessCapture:
            captureBytes = 4 << 20;  // sixteen of the reader's blocks, all one step
            QVERIFY(WriteFile(capture, QByteArray(captureBytes, 'x')));
            break;
        case LongRun::WritingTheExport:
            QVERIFY(WriteFile(capture, testsupport::SampleCapture(3000, 6)));
            break;
        case LongRun::WaitingForAPipeWithoutWriter:
            QCOMPARE(::mkfifo(QFile::encodeName(capture).constData(), 0600), 0);
            break;
        }

        chooser_.answers << capture;
        commands_->Open().Pacer().SetInterval(std::chrono::nanoseconds(0));

        // Runs whenever the window gets to process its events; gives Exit at the moment
        // the row names, once.
        bool exitGiven = false;
        QTimer atEvents;
        atEvents.setInterval(0);
        connect(&atEvents, &QTimer::timeout, [&] {
            if (exitGiven || !commands_->Open().IsRunning()) return;
            bool now = false;
            switch (static_cast<LongRun>(when)) {
            case LongRun::ReadingAFendLessCapture:
                now = commands_->Follow().BytesRead() > 0 && qint64(commands_->Follow().BytesRead()) < captureBytes;
                break;
            case LongRun::WritingTheExport:  // the new export is being written beside the old one
                now = Listing(dir_->path()).size() > 2;
                break;
            case LongRun::WaitingForAPipeWithoutWriter:
                now = true;
                break;
            }
            if (now) {
                exitGiven = true;
                window_->Actions().exit->trigger();
            }
        });
        atEvents.start();
        window_->Actions().open->trigger();
        atEvents.stop();

        QVERIFY(exitGiven);
        QVERIFY(!commands_->Open().IsRunning());
        QVERIFY(!window_->isVisible());
        QCOMPARE(Contents(exportPath), earlier);
        QCOMPARE(Listing(dir_->path()), (QStringList{QStringLiteral("pass1.csv"), QStringLiteral("pass1.kss")}));
    }

    // After "Open Error" the window keeps the capture it showed, whole and consistent, and
    // the status line says what could not be opened and why.
    void windowAfterOpenErrorKeepsTheCapture()
    {
        const QString good = dir_->filePath(QStringLiteral("good.kss"));
        QVERIFY(WriteFile(good, testsupport::SampleCapture(5, 2)));
        const QString missing = dir_->filePath(QStringLiteral("missing.kss"));

        chooser_.answers << good << missing;
        window_->Actions().open->trigger();
        window_->Navigator()->setValue(5);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#5 / 5"));
        const QString shownValue = window_->ValueText(38);
        QVERIFY(!shownValue.isEmpty());

        QTimer boxAnswer;  // accepts the "Open Error" box
        connect(&boxAnswer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        boxAnswer.start(10);
        window_->Actions().open->trigger();
        boxAnswer.stop();

        // The capture on display stays whole: navigator, counter, values and chart.
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#5 / 5"));
        QVERIFY(window_->Navigator()->isEnabled());
        QCOMPARE(window_->ValueText(38), shownValue);
        QCOMPARE(window_->Chart()->RowCount(), 5);
        QCOMPARE(window_->StatusLine()->text(),
                 missing + QStringLiteral("    (not opened: %1)").arg(QString::fromLocal8Bit(std::strerror(ENOENT))));
        window_->Navigator()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#4 / 5"));

        // The report is of the record on display, named after the capture it belongs to.
        const TlmOutcome report = commands_->WriteTlmFile();
        QCOMPARE(report.kind, TlmOutcome::Kind::Written);
        QCOMPARE(report.path, dir_->filePath(QStringLiteral("good.tlm")));
        QCOMPARE(Listing(dir_->path()),
                 (QStringList{QStringLiteral("good.csv"), QStringLiteral("good.kss"), QStringLiteral("good.tlm")}));
    }

    // The status line after a run names what the command line names: where and why
    // reading stopped, how many records were decoded, and beacon frames lost.
    void statusLineNamesReadErrorsAndLostFrames_data()
    {
        QTest::addColumn<int>("readErrorNumber");  // 0: none
        QTest::addColumn<int>("lostFrames");
        QTest::addColumn<bool>("exportWritten");
        QTest::addColumn<QString>("status");
        QTest::newRow("read error") << EIO << 0 << true
                                    << QStringLiteral("/c/p.kss    (reading stopped early at byte 1536: %1; 7 records decoded)")
                                           .arg(QString::fromLocal8Bit(std::strerror(EIO)));
        QTest::newRow("lost frames") << 0 << 12 << true
                                     << QStringLiteral("/c/p.kss    (12 beacon frames not decoded: out of memory)");
        QTest::newRow("read error, export kept")
            << EIO << 0 << false
            << QStringLiteral("/c/p.kss    (reading stopped early at byte 1536: %1; 7 records decoded)"
                              "    (CSV export not written: the earlier export is kept)")
                   .arg(QString::fromLocal8Bit(std::strerror(EIO)));
    }

    void statusLineNamesReadErrorsAndLostFrames()
    {
        QFETCH(int, readErrorNumber);
        QFETCH(int, lostFrames);
        QFETCH(bool, exportWritten);
        QFETCH(QString, status);
        RunResult result;
        result.recordCount = 7;
        result.bytesRead = 1536;
        if (readErrorNumber != 0) result.readError = IoError{readErrorNumber, std::strerror(readErrorNumber)};
        result.beaconFramesLost = std::uint64_t(lostFrames);
        result.exportOutcome = {.written = exportWritten, .path = "/c/p.csv",
                                .reason = exportWritten ? "" : "the earlier export is kept", .abandoned = false};
        QCOMPARE(OpenCommand::StatusAfterRun(QStringLiteral("/c/p.kss"), result), status);
    }

    // A capture that fails to read (reading /proc/self/mem fails at once) shows so on the
    // status line, and its export is written only because none stood there.
    void readErrorShowsOnTheStatusLine()
    {
        const QString capture = dir_->filePath(QStringLiteral("pass1.kss"));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), capture));
        chooser_.answers << capture;
        window_->Actions().open->trigger();
        QCOMPARE(window_->StatusLine()->text(),
                 capture + QStringLiteral("    (reading stopped early at byte 0: %1; 0 records decoded)")
                               .arg(QString::fromLocal8Bit(std::strerror(EIO))));
        QCOMPARE(Contents(dir_->filePath(QStringLiteral("pass1.csv"))), QByteArray::fromStdString(CsvHeaderLine()));
    }

    // A capture whose folder and name hold bytes that are not UTF-8: the window shows the
    // name readably (U+FFFD for the odd bytes), opens it, and writes the export and the
    // report under the capture's own bytes.
    void captureNamedWithBytesThatAreNotUtf8()
    {
        const QByteArray folder = QFile::encodeName(dir_->path()) + "/d\xff";
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        const QByteArray capture = folder + "/caf\xe9.kss";
        {
            const std::vector<std::uint8_t> bytes = testsupport::SampleCapture(3, 4);
            std::FILE* file = std::fopen(capture.constData(), "wb");
            QVERIFY(file != nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        const QString shown = QFile::decodeName(capture);
        QVERIFY(shown.contains(QChar::ReplacementCharacter));

        chooser_.answers << shown;
        QStringList boxes;  // an "Open Error" would come as a box: noted and answered
        QTimer boxWatcher;
        connect(&boxWatcher, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
        boxWatcher.start(10);
        window_->Actions().open->trigger();
        boxWatcher.stop();
        QCOMPARE(boxes, QStringList());
        QCOMPARE(window_->Counter()->text(), QStringLiteral("#1 / 3"));
        QCOMPARE(window_->StatusLine()->text(), shown);
        QCOMPARE(commands_->WriteTlmFile().kind, TlmOutcome::Kind::Written);

        QStringList names;  // the folder's names, each byte above 0x7f as \xNN
        const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.constData()), &::closedir);
        QVERIFY(listing != nullptr);
        while (const dirent* entry = ::readdir(listing.get())) {
            QString name;
            for (const char* c = entry->d_name; *c != 0; ++c)
                name += static_cast<unsigned char>(*c) < 0x80 ? QString(QChar(*c))
                                                               : QStringLiteral("\\x%1").arg(static_cast<unsigned char>(*c), 2, 16);
            if (name != QStringLiteral(".") && name != QStringLiteral("..")) names << name;
        }
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("caf\\xe9.csv"), QStringLiteral("caf\\xe9.kss"),
                                     QStringLiteral("caf\\xe9.tlm")}));
    }
};

QTEST_MAIN(WindowFaultsTest)
#include "window_faults_test.moc"
