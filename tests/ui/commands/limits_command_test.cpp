// "File" > "Limits…" on the sample capture with the example limits: the value boxes'
// colours, marks and tooltips, All Entries, the chart, the steps through the records, the
// status line, a refused file, a changed file, the remembered file and a followed capture.
//
// The expectations are worked out by hand from examples/limits.csv and the sample's frames
// (see tests/cli/qav1_decode_limits_test.sh for the values): record 4 holds
// 3_3v_current_eps 192 (at its yellow limit: inside); record 5 holds 198 (at its red
// limit: yellow high), uhf_rssi -111.75 (red low) and batt_voltage 8.068 (yellow low);
// record 6 uhf_board_temp 13 (yellow low) and batt_voltage 8.406 (red high); record 9
// uhf_rssi -111.5 (at its red limit: yellow low). Records with a red value: 5, 6, 7, 11,
// 15, 18; with only yellow ones: 3, 9, 14, 19, 20, 21, 24, 25.
#include "all_entries_window.h"
#include "entry_chart.h"
#include "frame_builder.h"
#include "limits_command.h"
#include "test_files.h"
#include "test_locales.h"
#include "window_fixtures.h"

#include <QFile>
#include <QLineSeries>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace qav1;
using namespace qav1::testsupport;

// QTest::addColumn and QFETCH accept only types that are registered with the meta-type system, so
// LimitClass must be declared here before the data table can use it.
Q_DECLARE_METATYPE(qav1::LimitClass)

namespace {

// The backgrounds the tests expect: white for a value that is inside or has no limits, amber for
// either yellow class, red for either red class.
const QColor kWhite(255, 255, 255);
const QColor kAmber(255, 196, 0);
const QColor kRed(192, 0, 0);

// The colour a box is painted in near its right end, inside the border, where no text is
// drawn for these values.
QColor BoxBackground(QWidget& box)
{
    // Samples four pixels in from the right edge at half height; on a box 120 pixels wide that is
    // column 116.
    const QImage picture = box.grab().toImage();
    return picture.pixelColor(picture.width() - 4, picture.height() / 2);
}

// Answers the next modal message box with its caption and text.
void AnswerNextBox(QString& caption, QString& text)
{
    // The callback captures the caller's strings by reference and fills them while the box's modal
    // loop runs inside the triggered action, so the caller must queue it before triggering.
    QTimer::singleShot(0, [&caption, &text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // When no message box is modal at that moment, caption and text keep their earlier values.
        if (box == nullptr) return;
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
}

}  // namespace

// Each test runs against a fresh program started by ProgramTest; chooser_ supplies the queued file
// answers, and the sample capture is opened from a copy inside dir_.
class LimitsCommandTest : public ProgramTest {
    Q_OBJECT

private:
    MainWindow& Window() { return *window_; }

    // Queues the example limits as the chooser's next answer and then runs File > Limits…; the
    // tests call it both before and after a capture is open.
    void LoadExampleLimits()
    {
        chooser_.limitsAnswers << QStringLiteral(QAV1_EXAMPLE_LIMITS);
        Window().Actions().limits->trigger();
        QVERIFY(commands_->Limits().Limits().Active());
    }

    // The sample, opened from a copy in the test's folder so that its export goes there.
    QString OpenSample()
    {
        const QString copy = dir_->filePath(QStringLiteral("sample.kss"));
        // QFile::copy does not overwrite an existing file, so the exists check lets a second call
        // within the same test reopen the copy it already made.
        if (!QFile::exists(copy) && !QFile::copy(QStringLiteral(QAV1_SAMPLE_CAPTURE), copy)) {
            qFatal("cannot copy the sample capture");
        }
        Open(copy);
        return copy;
    }

    QString WriteLimits(const QByteArray& rows, const QString& name = QStringLiteral("limits.csv"))
    {
        const QString path = dir_->filePath(name);
        // Every file written here gets this header, so each row gives red_low, yellow_low,
        // yellow_high and red_high in that order; the rows used here leave a field empty where
        // that limit is not set.
        if (!WriteFile(path, QByteArray("entry,red_low,yellow_low,yellow_high,red_high\n") + rows)) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

private slots:
    void init() { StartProgram(); }
    void cleanup() { EndProgram(); }

    // Entry 10 is 3_3v_current_eps, 34 is uhf_rssi, 121 is uhf_board_temp and 123 is batt_voltage,
    // matching the records and values listed at the top of the file.
    void boxShowsColourMarkAndTooltip_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("entry");
        QTest::addColumn<LimitClass>("limitClass");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QString>("note");
        // 192 equals the yellow high limit, and a value equal to a limit does not count as beyond
        // it, so the box stays white.
        QTest::newRow("at the yellow limit") << 4 << 10 << LimitClass::Inside << kWhite << "";
        // 198 equals the red high limit and is therefore only yellow high; the note names the
        // yellow limit it did pass.
        QTest::newRow("at the red limit") << 5 << 10 << LimitClass::YellowHigh << kAmber
                                          << "above the yellow high limit 192 mA";
        QTest::newRow("red low") << 5 << 34 << LimitClass::RedLow << kRed << "below the red low limit -111.5 dBm";
        QTest::newRow("yellow low") << 5 << 123 << LimitClass::YellowLow << kAmber
                                    << "below the yellow low limit 8.1 V";
        QTest::newRow("entry named by number") << 6 << 121 << LimitClass::YellowLow << kAmber
                                               << "below the yellow low limit 14 C";
        QTest::newRow("red high") << 6 << 123 << LimitClass::RedHigh << kRed << "above the red high limit 8.4 V";
        // -111.5 is exactly the red low limit, so the class is yellow low and the note names the
        // yellow limit -110.
        QTest::newRow("at the red low limit") << 9 << 34 << LimitClass::YellowLow << kAmber
                                              << "below the yellow low limit -110 dBm";
        QTest::newRow("no limits") << 5 << 13 << LimitClass::Inside << kWhite << "";
    }

    void boxShowsColourMarkAndTooltip()
    {
        QFETCH(int, record);
        QFETCH(int, entry);
        QFETCH(LimitClass, limitClass);
        QFETCH(QColor, background);
        QFETCH(QString, note);
        LoadExampleLimits();
        OpenSample();
        Window().Navigator()->setValue(record);
        qav1::ValueBox& box = *Window().ValueBox(entry);
        QCOMPARE(box.LimitMark(), limitClass);
        QCOMPARE(BoxBackground(box), background);
        // The expected tooltip is the value and its trimmed unit, followed by the note on a second
        // line only when there is one.
        const QString unit = Window().UnitText(entry).trimmed();
        const QString value = Window().ValueText(entry) + u' ' + unit;
        QCOMPARE(box.toolTip(), note.isEmpty() ? value : value + u'\n' + note);
    }

    // With no limits loaded, the test records the value texts of entries 0 to 148 and the report
    // written to sample.tlm; loading limits must leave both of them byte for byte the same.
    void marksLeaveTheValueTextsAndTheReportAsTheyWere()
    {
        OpenSample();
        Window().Navigator()->setValue(5);
        QStringList before;
        for (int i = 0; i <= 148; ++i) before << Window().ValueText(i);
        Window().Actions().writeTlm->trigger();
        const QByteArray report = Contents(dir_->filePath(QStringLiteral("sample.tlm")));
        QVERIFY(!report.isEmpty());

        LoadExampleLimits();
        QCOMPARE(Window().ValueBox(34)->LimitMark(), LimitClass::RedLow);
        QStringList after;
        for (int i = 0; i <= 148; ++i) after << Window().ValueText(i);
        QCOMPARE(after, before);
        Window().Actions().writeTlm->trigger();
        QCOMPARE(Contents(dir_->filePath(QStringLiteral("sample.tlm"))), report);
    }

    void stepsFindTheRecordsOutsideAndTheStatusLineCountsThem()
    {
        LoadExampleLimits();
        const QString sample = OpenSample();
        // 14 outside is the 6 red records plus the 8 records with only yellow values listed at the
        // top.
        QCOMPARE(Window().StatusLine()->text(),
                 sample + QStringLiteral("    (limits: 14 records outside, 6 red)"));
        // The status line carries its own text as its tooltip.
        QCOMPARE(Window().StatusLine()->toolTip(), Window().StatusLine()->text());
        // Opening the capture shows record 1.
        QCOMPARE(Window().Navigator()->value(), 1);
        // From 1, the next record outside is 3, which has yellow values only.
        Window().Actions().nextOutside->trigger();
        QCOMPARE(Window().Navigator()->value(), 3);
        // The next red record after 3 is 5, skipping record 4, which is inside.
        Window().Actions().nextRed->trigger();
        QCOMPARE(Window().Navigator()->value(), 5);
        QCOMPARE(Window().DisplayedRecord(), 5);
        Window().Actions().previousRed->trigger();  // none before record 5: it stays
        QCOMPARE(Window().Navigator()->value(), 5);
        // The previous record outside, counted back from 5, is 3.
        Window().Actions().previousOutside->trigger();
        QCOMPARE(Window().Navigator()->value(), 3);
        Window().Navigator()->setValue(18);
        Window().Actions().nextRed->trigger();  // 18 is the last red one
        QCOMPARE(Window().Navigator()->value(), 18);
        // After the last red record, the outside steps still reach 19, which has yellow values
        // only.
        Window().Actions().nextOutside->trigger();
        QCOMPARE(Window().Navigator()->value(), 19);
        // From 19, the previous red step lands on 18.
        Window().Actions().previousRed->trigger();
        QCOMPARE(Window().Navigator()->value(), 18);
    }

    void stepsHaveKeysAndWaitForLimits()
    {
        QCOMPARE(Window().Actions().nextOutside->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(Window().Actions().previousOutside->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F8));
        QCOMPARE(Window().Actions().nextRed->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F8));
        QCOMPARE(Window().Actions().previousRed->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F8));
        const QString sample = OpenSample();
        // Without limits the steps are disabled and the status line shows only the path, with no
        // limits note.
        QVERIFY(!Window().Actions().nextOutside->isEnabled());
        QCOMPARE(Window().StatusLine()->text(), sample);
        LoadExampleLimits();
        QVERIFY(Window().Actions().nextOutside->isEnabled());
        // Shortcuts with the default window context fire only for the active window, so the window
        // is exposed and activated before any keys are sent.
        QVERIFY(QTest::qWaitForWindowExposed(&Window()));
        Window().activateWindow();
        // Red records 5, 6, 7, 11, ...; records outside 3, 5, 6, 7, 9, ...
        const struct {
            Qt::KeyboardModifiers modifiers;
            int record;
        } keys[] = {{Qt::ControlModifier, 5},
                    {Qt::ControlModifier, 6},
                    {Qt::NoModifier, 7},
                    {Qt::ShiftModifier, 6},
                    {Qt::ControlModifier | Qt::ShiftModifier, 5},
                    {Qt::ShiftModifier, 3}};
        // Starting from record 1: Ctrl+F8 goes to 5, Ctrl+F8 to 6, F8 to 7, Shift+F8 back to 6,
        // Ctrl+Shift+F8 to 5, and Shift+F8 to 3, skipping record 4, which is inside.
        for (const auto& key : keys) {
            QTest::keyClick(&Window(), Qt::Key_F8, key.modifiers);
            QCOMPARE(Window().Navigator()->value(), key.record);
        }
    }

    void allEntriesShowsTheLimitColumnWhileLimitsAreInUse()
    {
        OpenSample();
        Window().Navigator()->setValue(6);
        AllEntriesWindow* entries = commands_->Windows().ShowAllEntries();
        QTableView& table = *entries->Table();
        // Before limits are loaded, the Limit column is hidden and is also left out of the copied
        // text.
        QVERIFY(table.isColumnHidden(AllEntriesModel::Limit));
        QVERIFY(!entries->SelectedRowsText().contains(QStringLiteral("Limit")));

        LoadExampleLimits();
        QVERIFY(!table.isColumnHidden(AllEntriesModel::Limit));
        const AllEntriesModel& model = entries->Model();
        // Rows are looked up through RowOf instead of being taken as equal to entry numbers.
        const auto cell = [&model](int entry, int column) { return model.index(AllEntriesModel::RowOf(entry), column); };
        // At record 6, batt_voltage 8.406 is above its red high limit of 8.4, so the cell shows an
        // up triangle, white text and a red value cell.
        QCOMPARE(cell(123, AllEntriesModel::Limit).data().toString(), QStringLiteral("\u25B2 red high 8.4"));
        QCOMPARE(cell(123, AllEntriesModel::Value).data(Qt::BackgroundRole).value<QColor>(), kRed);
        QCOMPARE(cell(123, AllEntriesModel::Limit).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
        // uhf_board_temp 13 is below its yellow low limit of 14, so the cell shows a down triangle
        // and an amber value cell.
        QCOMPARE(cell(121, AllEntriesModel::Limit).data().toString(), QStringLiteral("\u25BD yellow low 14"));
        QCOMPARE(cell(121, AllEntriesModel::Value).data(Qt::BackgroundRole).value<QColor>(), kAmber);
        // An entry that has limits but lies within them reads "inside" and gets no background; an
        // entry without limits, like 13, reads empty.
        QCOMPARE(cell(34, AllEntriesModel::Limit).data().toString(), QStringLiteral("inside"));
        QVERIFY(!cell(34, AllEntriesModel::Value).data(Qt::BackgroundRole).isValid());
        QCOMPARE(cell(13, AllEntriesModel::Limit).data().toString(), QString());
        // The tooltip lists only the limits the entry has, red before yellow.
        QCOMPARE(cell(34, AllEntriesModel::Limit).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("red below -111.5, yellow below -110"));
        // The values themselves are as the main window shows them.
        QCOMPARE(cell(123, AllEntriesModel::Value).data().toString(), Window().ValueText(123));
    }

    void chartDrawsTheChartedEntrysLimits()
    {
        LoadExampleLimits();
        OpenSample();
        Window().ChooseEntry(123);
        // Each limit line is a horizontal segment of two points at one height; batt_voltage's four
        // levels come out in ascending order.
        const std::vector<QLineSeries*>& lines = Window().Chart()->LimitLines();
        QList<double> levels;
        for (const QLineSeries* line : lines) {
            QCOMPARE(line->count(), 2);
            QCOMPARE(line->at(0).y(), line->at(1).y());
            levels << line->at(0).y();
        }
        QCOMPARE(levels, (QList<double>{7.4, 8.1, 8.35, 8.4}));
        Window().ChooseEntry(34);  // red and yellow low only
        QCOMPARE(Window().Chart()->LimitLines().size(), std::size_t{2});
        Window().ChooseEntry(13);  // no limits
        QVERIFY(Window().Chart()->LimitLines().empty());
    }

    void aRefusedFileKeepsTheEarlierLimitsAndSaysWhy()
    {
        LoadExampleLimits();
        OpenSample();
        Window().Navigator()->setValue(5);
        const QString bad = WriteLimits("batt_voltage,8.2,8.1,,\n", QStringLiteral("bad.csv"));
        chooser_.limitsAnswers << bad;
        QString caption;
        QString text;
        // Must be queued before the trigger, because the error box is modal and blocks until it is
        // answered.
        AnswerNextBox(caption, text);
        Window().Actions().limits->trigger();
        QCOMPARE(caption, QStringLiteral("Limits Error"));
        QVERIFY2(text.endsWith(bad + QStringLiteral(":2: entry batt_voltage: limits out of order: red_low 8.2 is above "
                                                    "yellow_low 8.1")),
                 qPrintable(text));
        // After the refusal, the example file is still the one in use and still marks record 5.
        QCOMPARE(commands_->Limits().Limits().Path(), QStringLiteral(QAV1_EXAMPLE_LIMITS));
        QCOMPARE(Window().ValueBox(34)->LimitMark(), LimitClass::RedLow);
        // The dialog starts at the file in use.
        QCOMPARE(chooser_.limitsStart, QStringLiteral(QAV1_EXAMPLE_LIMITS));
    }

    void aChangedFileIsPickedUpOnTheNextOpen()
    {
        // The file sets high limits only, so record 5's batt_voltage of 8.068 is inside.
        const QString path = WriteLimits("batt_voltage,,,8.35,8.4\n");
        chooser_.limitsAnswers << path;
        Window().Actions().limits->trigger();
        OpenSample();
        Window().Navigator()->setValue(5);  // 8.068
        QCOMPARE(Window().ValueBox(123)->LimitMark(), LimitClass::Inside);
        // A longer file, so that a coarse file time still shows the change.
        QVERIFY(WriteFile(path, QByteArray("entry,red_low,yellow_low,yellow_high,red_high\n"
                                           "batt_voltage,8.07,8.1,8.35,8.4\n")));
        QCOMPARE(Window().ValueBox(123)->LimitMark(), LimitClass::Inside);  // not before the Open
        OpenSample();
        Window().Navigator()->setValue(5);
        // 8.068 is below the new red_low of 8.07, so the capture opened again reads the changed
        // file and marks the value red low.
        QCOMPARE(Window().ValueBox(123)->LimitMark(), LimitClass::RedLow);
    }

    void theFileIsRememberedForTheNextStart()
    {
        // Each block builds its own window, commands and settings on a single INI file; when the
        // first block's QSettings is destroyed it writes the chosen path, and the second block
        // reads it back as a fresh start would.
        const QString settingsPath = dir_->filePath(QStringLiteral("settings.ini"));
        {
            QSettings settings(settingsPath, QSettings::IniFormat);
            MainWindow window(decoder_->records, FixedLocale());
            ScriptedChooser chooser;
            chooser.limitsAnswers << QStringLiteral(QAV1_EXAMPLE_LIMITS);
            // The commands keep the limits path in this settings object under
            // LimitsCommand::kSettingsKey.
            ProgramCommands commands(window, *decoder_, chooser, FixedLocale(), &settings);
            window.Actions().limits->trigger();
        }
        {
            QSettings settings(settingsPath, QSettings::IniFormat);
            QCOMPARE(settings.value(QLatin1String(LimitsCommand::kSettingsKey)).toString(),
                     QStringLiteral(QAV1_EXAMPLE_LIMITS));
            MainWindow window(decoder_->records, FixedLocale());
            ScriptedChooser chooser;
            ProgramCommands commands(window, *decoder_, chooser, FixedLocale(), &settings);
            QCOMPARE(commands.Limits().Limits().Path(), QStringLiteral(QAV1_EXAMPLE_LIMITS));
            // Limits loaded at construction from the remembered path already enable the step
            // actions.
            QVERIFY(window.Actions().nextRed->isEnabled());
        }
        {
            // A remembered file that is gone: no limits, and the status line says why.
            QSettings settings(settingsPath, QSettings::IniFormat);
            const QString gone = dir_->filePath(QStringLiteral("gone.csv"));
            settings.setValue(QLatin1String(LimitsCommand::kSettingsKey), gone);
            MainWindow window(decoder_->records, FixedLocale());
            ScriptedChooser chooser;
            ProgramCommands commands(window, *decoder_, chooser, FixedLocale(), &settings);
            // A missing remembered file leaves no limits active and is reported on the status line
            // together with the system's error text.
            QVERIFY(!commands.Limits().Limits().Active());
            QCOMPARE(window.StatusLine()->text(),
                     QStringLiteral("Limits not loaded: ") + gone + QStringLiteral(": cannot be read: No such file or directory"));
        }
    }

    void recordsArrivingWhileFollowingAreChecked()
    {
        // batt_voltage is raw * 4.333 / 1000: 1900 gives 8.2327 (inside), 2000 gives 8.666.
        const auto beacon = [](int second, std::uint16_t raw) {
            return BeaconFrameBuilder().S32(29, 1292769192 + second).U16(73, raw).Kiss();
        };
        // With red high at 8.4, the two frames of 8.2327 are inside, while the appended 8.666 is
        // red high.
        chooser_.limitsAnswers << WriteLimits("batt_voltage,7.4,8.1,8.35,8.4\n");
        Window().Actions().limits->trigger();
        const QString capture = WriteCapture(QStringLiteral("pass.kss"), Join({beacon(0, 1900), beacon(30, 1900)}));
        // An export interval of one hour keeps periodic exports out of this test.
        commands_->Follow().SetExportInterval(std::chrono::hours(1));
        // Following is switched on before Open, so Open itself starts following the capture.
        Window().Actions().follow->setChecked(true);
        Open(capture);
        QVERIFY(commands_->Follow().IsFollowing());
        QVERIFY(Window().StatusLine()->text().endsWith(
            QStringLiteral("(limits: 0 records outside, 0 red)")));

        QFile file(capture);
        QVERIFY(file.open(QIODevice::Append));
        const std::vector<std::uint8_t> red = beacon(60, 2000);
        file.write(reinterpret_cast<const char*>(red.data()), static_cast<qsizetype>(red.size()));
        file.close();
        // The poll reads the appended frame; the display stays on record 1 while the counter grows
        // to three.
        commands_->Follow().Poll();
        QCOMPARE(Window().Counter()->text(), QStringLiteral("#1 / 3"));
        // The status line uses the singular "record" for a count of one.
        QVERIFY(Window().StatusLine()->text().endsWith(
            QStringLiteral("(limits: 1 record outside, 1 red)")));
        // From record 1, the next red record is the new record 3.
        Window().Actions().nextRed->trigger();
        QCOMPARE(Window().Navigator()->value(), 3);
        QCOMPARE(Window().ValueBox(123)->LimitMark(), LimitClass::RedHigh);
        // Switches following off again before cleanup ends the program.
        Window().Actions().follow->setChecked(false);
    }
};

QTEST_MAIN(LimitsCommandTest)
#include "limits_command_test.moc"
