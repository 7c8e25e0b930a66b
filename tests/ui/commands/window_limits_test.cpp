// The window's limits: the look of each class, the notes of the tooltips, loading and
// reloading a file, and how the records of the table stand.
#include "limit_marks.h"
#include "scratch_folder.h"
#include "window_colours.h"
#include "window_limits.h"

#include "test_files.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <set>

using namespace qav1;

// Needed so that QTest::addColumn and QFETCH can hold LimitClass values.
Q_DECLARE_METATYPE(qav1::LimitClass)

namespace {

const QByteArray kHeader = "entry,red_low,yellow_low,yellow_high,red_high\n";

// Five records; entry 123 (batt_voltage) and entry 10 (3_3v_current_eps) set by hand.
void FillRecords(RecordTable& records)
{
    // The same test object runs every test, so init refills the table from scratch. Records added
    // by one test must not reach the next.
    records.Reset();
    const double battery[] = {8.2, 8.05, 8.45, 8.2, 8.38};
    const double current[] = {150, 150, 150, 199, 150};
    for (int r = 0; r < 5; ++r) {
        // Records are numbered 1 to 5 in the order filled: battery volts go into entry 123 and
        // current into entry 10.
        TelemetryRecord* record = records.NextSlot();
        *record = TelemetryRecord{};
        record->values[123] = battery[r];
        record->values[10] = current[r];
    }
}

}  // namespace

class WindowLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // limits_ is built last, over shown_, which shows records_ as filled here. cleanup resets
        // it before the folder its file lives in.
        dir_ = std::make_unique<testsupport::ScratchFolder>();
        FillRecords(records_);
        limits_ = std::make_unique<WindowLimits>(shown_);
    }

    void cleanup()
    {
        limits_.reset();
        dir_.reset();
    }

    void eachClassHasItsOwnMarkAndReadableColours_data()
    {
        QTest::addColumn<LimitClass>("limitClass");
        QTest::addColumn<QString>("mark");
        QTest::newRow("red low") << LimitClass::RedLow << QStringLiteral("\u25BC");
        QTest::newRow("yellow low") << LimitClass::YellowLow << QStringLiteral("\u25BD");
        QTest::newRow("yellow high") << LimitClass::YellowHigh << QStringLiteral("\u25B3");
        QTest::newRow("red high") << LimitClass::RedHigh << QStringLiteral("\u25B2");
    }

    void eachClassHasItsOwnMarkAndReadableColours()
    {
        QFETCH(LimitClass, limitClass);
        QFETCH(QString, mark);
        const LimitLook look = LookOf(limitClass);
        QCOMPARE(look.mark, mark);
        // Normal-sized text on its background needs 4.5 : 1.
        QVERIFY2(ContrastRatio(look.text, look.background) >= 4.5, qPrintable(look.background.name()));
        // Not the chosen entry's pale yellow.
        QVERIFY(look.background != QColor(255, 255, 192));
        // Red classes use a background whose red is over twice its green. Yellow ones must not.
        QCOMPARE(look.background.red() > look.background.green() * 2, IsRed(limitClass));
    }

    void insideHasNoLook()
    {
        const LimitLook look = LookOf(LimitClass::Inside);
        QVERIFY(!look.background.isValid());
        QVERIFY(look.mark.isEmpty());
    }

    void notesNameTheLimitAndItsValue_data()
    {
        QTest::addColumn<LimitClass>("limitClass");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("note");
        QTest::newRow("red low") << LimitClass::RedLow << "V" << "below the red low limit 7.4 V";
        QTest::newRow("yellow low") << LimitClass::YellowLow << "V" << "below the yellow low limit 8.1 V";
        QTest::newRow("yellow high") << LimitClass::YellowHigh << "V" << "above the yellow high limit 8.35 V";
        // With an empty unit the note ends at the number, with no trailing space or unit.
        QTest::newRow("red high, no unit") << LimitClass::RedHigh << "" << "above the red high limit 8.4";
        QTest::newRow("inside") << LimitClass::Inside << "V" << "";
    }

    void notesNameTheLimitAndItsValue()
    {
        QFETCH(LimitClass, limitClass);
        QFETCH(QString, unit);
        QFETCH(QString, note);
        const EntryLimits limits{.redLow = 7.4, .yellowLow = 8.1, .yellowHigh = 8.35, .redHigh = 8.4};
        QCOMPARE(LimitNote(limits, limitClass, unit), note);
    }

    void summaryListsTheSidesSet()
    {
        // Only the sides that are set appear, red before yellow. -1e3 prints as -1000, and limits
        // with no side set give an empty string.
        QCOMPARE(LimitsSummary(EntryLimits{.redLow = -1e3, .yellowLow = std::nullopt, .yellowHigh = 0.5, .redHigh = std::nullopt}),
                 QStringLiteral("red below -1000, yellow above 0.5"));
        QCOMPARE(LimitsSummary(EntryLimits{}), QString());
    }

    void recordsStandByTheirWorstValue()
    {
        // Load returns an error only on failure, so ! means the file was taken. Entry 10 has only
        // high limits: yellow above 192 and red above 198.
        QVERIFY(!Load("batt_voltage,7.4,8.1,8.35,8.4\n3_3v_current_eps,,,192,198\n"));
        // Record 1: inside; 2: 8.05 yellow; 3: 8.45 red; 4: 199 red; 5: 8.38 yellow.
        QCOMPARE(limits_->StandingOf(1), RecordStanding::Inside);
        QCOMPARE(limits_->StandingOf(2), RecordStanding::Yellow);
        QCOMPARE(limits_->StandingOf(3), RecordStanding::Red);
        // Record 4's voltage 8.2 is inside, but its current 199 is above 198. The record takes the
        // worse of its values and stands red.
        QCOMPARE(limits_->StandingOf(4), RecordStanding::Red);
        QCOMPARE(limits_->StandingOf(5), RecordStanding::Yellow);
        QCOMPARE(limits_->RecordsRed(), 2U);
        // Records 2 to 5 are outside, and records 3 and 4 of them are red.
        QCOMPARE(limits_->RecordsOutside(), 4U);
    }

    void stepsToTheNearestRecordOutside_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("redOnly");
        QTest::addColumn<int>("found");
        QTest::newRow("next outside from 1") << 1 << 1 << false << 2;
        QTest::newRow("next red from 1") << 1 << 1 << true << 3;
        QTest::newRow("next red from 3") << 3 << 1 << true << 4;
        QTest::newRow("no red after 4") << 4 << 1 << true << 0;
        QTest::newRow("next outside from 4") << 4 << 1 << false << 5;
        QTest::newRow("none after the last") << 5 << 1 << false << 0;
        QTest::newRow("previous outside from 5") << 5 << -1 << false << 4;
        // The search starts past `from` and returns 0 when nothing is found. Record 3 is not
        // counted, and records 2 and 1 are not red, so the result is 0.
        QTest::newRow("previous red from 3") << 3 << -1 << true << 0;
        QTest::newRow("previous outside from 3") << 3 << -1 << false << 2;
        QTest::newRow("previous from before the first") << 1 << -1 << false << 0;
    }

    void stepsToTheNearestRecordOutside()
    {
        QFETCH(int, from);
        QFETCH(int, step);
        QFETCH(bool, redOnly);
        QFETCH(int, found);
        QVERIFY(!Load("batt_voltage,7.4,8.1,8.35,8.4\n3_3v_current_eps,,,192,198\n"));
        // step 1 searches forward and -1 backward. redOnly skips yellow records.
        QCOMPARE(limits_->NextRecord(static_cast<std::uint32_t>(from), step, redOnly), static_cast<std::uint32_t>(found));
    }

    void recordsAddedLaterAreChecked()
    {
        QVERIFY(!Load("batt_voltage,7.4,8.1,8.35,8.4\n"));
        QCOMPARE(limits_->RecordsRed(), 1U);
        // A sixth record with 7 V is below 7.4 and red. It counts with no call to limits_ in
        // between.
        records_.NextSlot()->values[123] = 7;  // record 6: red
        QCOMPARE(limits_->RecordsRed(), 2U);
        QCOMPARE(limits_->NextRecord(3, 1, true), 6U);
    }

    void aNewDecodeIsCheckedAnew()
    {
        QVERIFY(!Load("batt_voltage,7.4,8.1,8.35,8.4\n"));
        QCOMPARE(limits_->RecordsRed(), 1U);
        // The same number of records, decoded anew into the same slots.
        for (std::uint32_t k = 1; k <= records_.Count(); ++k) records_.Slot(k).values[123] = 9;
        limits_->RecordsReplaced();
        QCOMPARE(limits_->RecordsRed(), 5U);
    }

    void aBadFileKeepsTheEarlierLimitsAndSaysWhy()
    {
        QVERIFY(!Load("batt_voltage,7.4,8.1,8.35,8.4\n"));
        const QString earlier = limits_->Path();
        QSignalSpy changed(limits_.get(), &WindowLimits::LimitsChanged);
        const auto error = Load("batt_voltage,7.4,8.1,8.35,8.4\nbatt_voltage,,,,9\n", "bad.csv");
        QVERIFY(error.has_value());
        QCOMPARE(QString::fromStdString(error->Text()),
                 dir_->filePath("bad.csv") + QStringLiteral(":3: entry batt_voltage listed twice, first on line 2"));
        // A failed load sends no LimitsChanged and keeps the earlier path and table; entry 123
        // keeps its red high of 8.4.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(limits_->Path(), earlier);
        QCOMPARE(limits_->Table().Of(123).redHigh, std::optional<double>(8.4));
    }

    void aChangedFileIsReadAgain()
    {
        QVERIFY(!Load("batt_voltage,7.4,8.1,8.35,8.4\n"));
        // ReloadIfChanged returns an error only on failure and reads the file only after it has
        // changed.
        QVERIFY(!limits_->ReloadIfChanged());  // unchanged: not read
        QCOMPARE(limits_->RecordsRed(), 1U);
        // Longer than before, so that a file system with coarse times sees the change too.
        QVERIFY(testsupport::WriteFile(limits_->Path(), kHeader + "batt_voltage,8.3,8.3,8.35,8.35\n"));
        QSignalSpy changed(limits_.get(), &WindowLimits::LimitsChanged);
        // Once re-read, LimitsChanged is sent exactly once, and the counts follow the new limits
        // at once.
        QVERIFY(!limits_->ReloadIfChanged());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(limits_->RecordsRed(), 5U);  // 8.2, 8.05, 8.2 below 8.3; 8.45, 8.38 above 8.35
    }

private:
    std::optional<LimitsFileError> Load(const QByteArray& rows, const QString& name = QStringLiteral("limits.csv"))
    {
        const QString path = dir_->filePath(name);
        if (!testsupport::WriteFile(path, kHeader + rows)) return LimitsFileError{.fileName = {}, .line = 0, .problem = "cannot write"};
        return limits_->Load(path);
    }

    std::unique_ptr<testsupport::ScratchFolder> dir_;
    RecordTable records_;
    // Declared after records_ so it is built over a table that already exists. limits_, declared
    // after both, reads the records through it.
    const TableRecords shown_{records_};
    std::unique_ptr<WindowLimits> limits_;
};

QTEST_MAIN(WindowLimitsTest)
#include "window_limits_test.moc"
