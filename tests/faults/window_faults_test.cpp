// Faulty captures opened through the main window's "Open": each row gives the fault and what
// the window must show afterwards. (A missing file and ending the program during a run are
// tested with the Open command itself.)
#include "capture_generator.h"
#include "file_chooser.h"
#include "frame_builder.h"
#include "main_window.h"
#include "program_commands.h"

#include "fixed_render_locale.h"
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

using namespace qav1;
using qav1::uitest::FixedLocale;

namespace {

class OneAnswerChooser final : public FileChooser {
public:
    explicit OneAnswerChooser(QString answer) : answer_(std::move(answer)) {}
    QString ChooseCapture(QWidget* /*parent*/) override { return answer_; }

private:
    QString answer_;
};

enum class Layout { EmptyFile, Folder, ExportNameIsAFolder };

}  // namespace

class WindowFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void openingAFaultyCapture_data()
    {
        QTest::addColumn<int>("layoutNumber");
        QTest::addColumn<int>("openError");     // 0: the run completes
        QTest::addColumn<QString>("counter");   // Text2 afterwards
        QTest::addColumn<int>("exportLines");   // of pass1.csv; -1: none may exist
        QTest::addColumn<bool>("statusNamesExportFailure");

        QTest::newRow("empty capture") << int(Layout::EmptyFile) << 0 << QStringLiteral("#0 / 0") << 1 << false;
        QTest::newRow("folder") << int(Layout::Folder) << EISDIR << QStringLiteral("#0 / 0") << -1 << false;
        QTest::newRow("export name taken by a folder")
            << int(Layout::ExportNameIsAFolder) << 0 << QStringLiteral("#1 / 3") << -1 << true;
    }

    void openingAFaultyCapture()
    {
        QFETCH(int, layoutNumber);
        const auto layout = static_cast<Layout>(layoutNumber);
        QFETCH(int, openError);
        QFETCH(QString, counter);
        QFETCH(int, exportLines);
        QFETCH(bool, statusNamesExportFailure);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString capture = dir.filePath(QStringLiteral("pass1.kss"));
        const QString exportPath = dir.filePath(QStringLiteral("pass1.csv"));
        switch (layout) {
        case Layout::EmptyFile: {
            QFile file(capture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            break;
        }
        case Layout::Folder:
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pass1.kss")));
            break;
        case Layout::ExportNameIsAFolder: {
            QFile file(capture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const std::vector<std::uint8_t> bytes = testsupport::SampleCapture(3, 4);
            file.write(QByteArray::fromStdString(std::string(bytes.begin(), bytes.end())));
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pass1.csv")));
            break;
        }
        }

        DecoderState decoder;
        QString chosenPath;
        OneAnswerChooser chooser(capture);
        Form1 window(decoder.records, FixedLocale());
        window.ApplyCatalogueCaptions();
        ProgramCommands commands(window, decoder, chosenPath, chooser, FixedLocale());
        window.show();

        QStringList boxes;
        QTimer boxWatcher;  // answers every box the run shows, noting caption and text
        connect(&boxWatcher, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + QStringLiteral("|") + box->text();
                box->accept();
            }
        });
        boxWatcher.start(10);
        window.MenuFileOpen()->trigger();
        boxWatcher.stop();

        if (openError != 0) {
            QCOMPARE(boxes, QStringList{QStringLiteral("Open Error|The following error with %1 occured: \r\nError # %2\r\n%3")
                                            .arg(capture)
                                            .arg(openError)
                                            .arg(QString::fromLocal8Bit(std::strerror(openError)))});
        } else {
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QStringLiteral(", "))));
        }
        QCOMPARE(window.Text2()->text(), counter);
        QCOMPARE(window.Text4()->text().startsWith(capture + QStringLiteral("    (CSV export not written: ")),
                 statusNamesExportFailure);
        if (!statusNamesExportFailure) QCOMPARE(window.Text4()->text(), capture);
        QVERIFY(window.MenuFileOpen()->isEnabled());
        QVERIFY(!window.testAttribute(Qt::WA_SetCursor) || window.cursor().shape() != Qt::WaitCursor);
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
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 expected);
    }
};

QTEST_MAIN(WindowFaultsTest)
#include "window_faults_test.moc"
