/*
 * Checks how ConfigureCaptureDialog sets up a widget-based QFileDialog and what
 * DialogFileChooser::ChooseCapture returns for the user's answer. initTestCase fills the scratch
 * folder with one file per filter case: a .kss, a .txt and a name without any extension. The
 * filter test lists that folder through the dialog model's name filters. The chooser tests cannot
 * answer a modal dialog from the test body, so WhenDialogShows queues a callback that finds the
 * active modal QFileDialog and rejects it or accepts it.
 */
#include "file_chooser.h"
#include "scratch_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace qav1 {

class FileChooserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogStartsEmptyWithLogFilesChosen();
    void filtersMatchTheirFiles_data();
    void filtersMatchTheirFiles();
    void cancelGivesTheEmptyText();
    void choosingGivesTheFullPath();

private:
    testsupport::ScratchFolder dir_;
};

namespace {

// The dialog's widgets, not the platform's: the offscreen platform has no native one.
void UseWidgets(QFileDialog& dialog) { dialog.setOption(QFileDialog::DontUseNativeDialog, true); }

// Answers the next modal file dialog with answer(dialog).
template <typename Answer>
void WhenDialogShows(Answer answer)
{
    // A zero-delay timer fires only when control next reaches an event loop, which here is the
    // modal dialog's loop started inside ChooseCapture; that is why each test calls
    // WhenDialogShows before ChooseCapture.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        answer(*dialog);
    });
}

}  // namespace

void FileChooserTest::initTestCase()
{
    // The files are left empty; only their names matter to the name filters.
    for (const char* name : {"pass1.kss", "notes.txt", "README"}) {
        QFile file(dir_.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void FileChooserTest::dialogStartsEmptyWithLogFilesChosen()
{
    QFileDialog dialog;
    UseWidgets(dialog);
    ConfigureCaptureDialog(dialog);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);

    // fileTypeCombo and fileNameEdit are children of Qt's own widget dialog, which UseWidgets
    // selected.
    auto* kinds = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(kinds != nullptr);
    QStringList shown;
    for (int n = 0; n < kinds->count(); ++n)
        shown << kinds->itemText(n);
    QCOMPARE(shown, (QStringList{QStringLiteral("Log Files (*.kss)"), QStringLiteral("Text Files (*.txt)"),
                                 QStringLiteral("All Files (*.*)")}));
    // Index 0 means the dialog opens on Log Files.
    QCOMPARE(kinds->currentIndex(), 0);

    auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(fileName != nullptr);
    QVERIFY(fileName->text().isEmpty());
}

void FileChooserTest::filtersMatchTheirFiles_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("matched");
    QTest::newRow("log files") << 0 << QStringList{QStringLiteral("pass1.kss")};
    QTest::newRow("text files") << 1 << QStringList{QStringLiteral("notes.txt")};
    QTest::newRow("all files, also without extension")
        << 2 << QStringList{QStringLiteral("README"), QStringLiteral("notes.txt"), QStringLiteral("pass1.kss")};
}

void FileChooserTest::filtersMatchTheirFiles()
{
    QFETCH(int, filter);
    QFETCH(QStringList, matched);
    QFileDialog dialog;
    UseWidgets(dialog);
    ConfigureCaptureDialog(dialog);
    // As the user picks a filter from the list.
    auto* kinds = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(kinds != nullptr);
    // setCurrentIndex alone does not emit activated, which QComboBox sends only on user
    // interaction, so the test emits it by hand.
    kinds->setCurrentIndex(filter);
    emit kinds->activated(filter);
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model != nullptr);
    // Lists the folder with the model's current name filters, sorted by name; the last data row
    // expects README to pass as well, although it has no extension.
    QCOMPARE(QDir(dir_.path()).entryList(model->nameFilters(), QDir::Files, QDir::Name), matched);
}

void FileChooserTest::cancelGivesTheEmptyText()
{
    WhenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    DialogFileChooser chooser;
    // A rejected dialog must yield a null QString rather than a path.
    QCOMPARE(chooser.ChooseCapture(nullptr), QString());
}

void FileChooserTest::choosingGivesTheFullPath()
{
    const QString capture = dir_.filePath(QStringLiteral("pass1.kss"));
    WhenDialogShows([capture](QFileDialog& dialog) {
        // The capture dialog is expected to still be on its first filter when it appears.
        QVERIFY(dialog.selectedNameFilter().startsWith(QStringLiteral("Log Files")));
        dialog.selectFile(capture);
        static_cast<QDialog&>(dialog).accept();  // runs the file dialog's own accept
    });
    DialogFileChooser chooser;
    QCOMPARE(chooser.ChooseCapture(nullptr), capture);
}

}  // namespace qav1

QTEST_MAIN(qav1::FileChooserTest)
#include "file_chooser_test.moc"
