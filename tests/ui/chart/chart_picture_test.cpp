// The chart's picture file: the proposed name, the save dialog and writing the PNG.
#include "chart_picture.h"
#include "scratch_folder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace qav1;

class ChartPictureTest : public QObject {
    Q_OBJECT

private slots:
    // ProposedPicturePath takes the capture's folder and its name up to the first dot, trims the
    // label, and joins the two with a hyphen and .png. An empty part drops the hyphen; with
    // neither part, the name is chart.png.
    void proposalJoinsCaptureAndEntry_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("capture folder, base name and trimmed label")
            << "/data/passes/pass1.kss" << "PNI Mag X          " << "/data/passes/pass1-PNI Mag X.png";
        QTest::newRow("name up to its first dot")
            << "/data/pass1.2010.kss" << "FCPU Temperature   " << "/data/pass1-FCPU Temperature.png";
        QTest::newRow("capture without extension") << "/data/pass1" << "PR" << "/data/pass1-PR.png";
        QTest::newRow("no capture yet") << "" << "PNI Mag X          " << "PNI Mag X.png";
        QTest::newRow("no entry") << "/data/pass1.kss" << "   " << "/data/pass1.png";
        QTest::newRow("neither") << "" << "" << "chart.png";
    }

    void proposalJoinsCaptureAndEntry()
    {
        QFETCH(QString, capture);
        QFETCH(QString, label);
        QFETCH(QString, proposal);
        QCOMPARE(ProposedPicturePath(capture, label), proposal);
    }

    void savingWritesTheWholePictureAsPng()
    {
        // A new scratch folder starts empty, as the second test's check shows, so the file list at
        // the end sees only what SavePicture wrote.
        testsupport::ScratchFolder dir;
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 160));
        // One white pixel in a blue fill lets the read-back confirm the real picture came through,
        // and its neighbour shows no colour spread.
        picture.setPixelColor(5, 7, Qt::white);
        const QString path = dir.filePath(QStringLiteral("pass1-PNI Mag X.png"));
        QString error;
        QVERIFY2(SavePicture(picture, path, &error), qPrintable(error));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage read = reader.read();
        QCOMPARE(read.size(), QSize(64, 32));
        QCOMPARE(read.pixelColor(5, 7), QColor(Qt::white));
        QCOMPARE(read.pixelColor(6, 7), QColor(0, 0, 160));
        // Nothing else is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pass1-PNI Mag X.png")});
    }

    void aFolderThatIsNotThereGivesTheReason()
    {
        testsupport::ScratchFolder dir;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QString error;
        // The missing subfolder is not created. The save fails with a reason, and the folder is
        // left with no file and no new folder, since AllEntries counts folders too.
        QVERIFY(!SavePicture(picture, dir.filePath(QStringLiteral("missing/chart.png")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void theDialogShowsTheProposalAndAddsTheExtension()
    {
        testsupport::ScratchFolder dir;
        const QString proposal = QDir(dir.path()).filePath(QStringLiteral("pass1-PNI Mag X.png"));
        QString shownName, shownFolder;
        // The zero-delay lambda runs once the modal dialog's event loop is turning, while
        // ChoosePictureFileInDialog waits for the dialog to close; it inspects the dialog, then
        // accepts it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Save chart as PNG"));
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            shownFolder = dialog->directory().absolutePath();
            // fileNameEdit is the name field of Qt's own file dialog; if it is not found,
            // shownName stays empty and the comparison below fails.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                shownName = name->text();
                name->setText(QStringLiteral("report"));  // the user types a name without extension
            }
            static_cast<QDialog*>(dialog)->accept();
        });
        const QString chosen = ChoosePictureFileInDialog(nullptr, proposal);
        QCOMPARE(shownName, QStringLiteral("pass1-PNI Mag X.png"));
        QCOMPARE(shownFolder, QDir(dir.path()).absolutePath());
        // The typed "report" comes back as report.png in the folder that was shown.
        QCOMPARE(chosen, QDir(dir.path()).filePath(QStringLiteral("report.png")));
    }
};

// QTEST_MAIN makes the QApplication that the dialog needs.
QTEST_MAIN(ChartPictureTest)
#include "chart_picture_test.moc"
