// The words of the small dialogs: the TNC dialog's field letters, the titles of the
// archive's dialogs; and the file the program keeps its settings in.
#include "file_chooser.h"
#include "scratch_folder.h"
#include "program_settings.h"
#include "tnc_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

using namespace qav1;

class DialogTextsTest : public QObject {
    Q_OBJECT

private:
    testsupport::ScratchFolder config_;

private slots:
    void initTestCase()
    {
        // The settings go to a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    // Every label of the TNC dialog shows its letter underlined, not an ampersand, and the
    // letter reaches the field beside it.
    void theTncDialogsLabelsReachTheirFields()
    {
        TncDialog dialog(nullptr, TncChoice{.host = QStringLiteral("localhost"), .port = 8001,
                                            .recordingPath = QStringLiteral("/tmp/tnc.kss")});
        const QLabel* recordTo = nullptr;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            // A label with a letter and no buddy shows its ampersand.
            if (label->text().contains(u'&')) QVERIFY2(label->buddy() != nullptr, qPrintable(label->text()));
            if (label->text() == QStringLiteral("&Record to:")) recordTo = label;
        }
        QVERIFY(recordTo != nullptr);
        QCOMPARE(recordTo->buddy()->objectName(), QStringLiteral("TncRecording"));
    }

    void theArchivesDialogsSayWhatTheyChoose_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("accept");
        QTest::newRow("Open Archive") << "open" << "Open Archive" << "";
        QTest::newRow("the archive to import into") << "import into" << "Choose the Archive to Import Into" << "&Choose";
        QTest::newRow("the sources to import") << "sources" << "Import into Archive" << "&Import";
    }

    void theArchivesDialogsSayWhatTheyChoose()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        QFETCH(QString, accept);
        QFileDialog shown;
        shown.setOption(QFileDialog::DontUseNativeDialog, true);
        if (dialog == u"sources")
            ConfigureSourcesDialog(shown);
        else
            ConfigureArchiveDialog(shown, dialog == u"import into");
        QCOMPARE(shown.windowTitle(), title);
        if (!accept.isEmpty()) QCOMPARE(shown.labelText(QFileDialog::Accept), accept);
    }

    // The settings file is the one the manual names; the settings of the file earlier
    // versions kept are carried over once, and that file is not read again.
    void settingsLiveInTheConfFileAndEarlierOnesAreCarriedOver()
    {
        const QString folder = config_.filePath(QStringLiteral("qav1-telemetry-decoder"));
        const QString path = ProgramSettingsPath();
        QCOMPARE(path, folder + QStringLiteral("/qav1-telemetry-decoder.conf"));
        QVERIFY(!QFileInfo::exists(path));
        {
            QSettings earlier(folder + QStringLiteral("/qav1-telemetry-decoder.ini"), QSettings::IniFormat);
            earlier.setValue(QStringLiteral("limits/file"), QStringLiteral("/data/limits.csv"));
            earlier.setValue(QStringLiteral("tnc/port"), 8001);
        }
        {
            QSettings settings = ProgramSettings();
            QCOMPARE(settings.fileName(), path);
            QCOMPARE(settings.value(QStringLiteral("limits/file")).toString(), QStringLiteral("/data/limits.csv"));
            QCOMPARE(settings.value(QStringLiteral("tnc/port")).toInt(), 8001);
            settings.setValue(QStringLiteral("tnc/port"), 8002);
        }
        QVERIFY(QFileInfo::exists(path));
        {
            // A later change of the earlier file is not read: the new file is the program's.
            QSettings earlier(folder + QStringLiteral("/qav1-telemetry-decoder.ini"), QSettings::IniFormat);
            earlier.setValue(QStringLiteral("tnc/host"), QStringLiteral("elsewhere"));
        }
        QSettings settings = ProgramSettings();
        QCOMPARE(settings.value(QStringLiteral("tnc/port")).toInt(), 8002);
        QVERIFY(!settings.contains(QStringLiteral("tnc/host")));
    }
};

QTEST_MAIN(DialogTextsTest)
#include "dialog_texts_test.moc"
