/*
 * Checks the semicolon-separated export of decoded telemetry records: the header bytes, the date,
 * time and decimal formats of each locale, the optional reception time column, and the file
 * written beside a capture. Hand-built RecordTables go through WriteCsvExport into an in-memory
 * QBuffer, so whole lines can be compared byte for byte. The fixture instead writes captures built
 * with BeaconFrameBuilder into a temporary folder, runs DecodeRun with MakeCsvExportStep and reads
 * the derived .csv back. The file tests also pin what a failed or refused export leaves on disk:
 * the earlier export unchanged, no stray temporary file, and the capture never overwritten.
 */
#include "csv_export.h"

#include "capture_generator.h"
#include "decode_run.h"
#include "frame_builder.h"
#include "test_files.h"
#include "test_locales.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace qav1 {
namespace {

using namespace testsupport;

// Concatenates text the given number of times; a count of zero or less gives an empty string. The
// expectations use it for runs of identical fields, e.g. Repeat("0,00;", 27) for entries 7 to 33.
std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// Splits at every occurrence of separator and returns one part more than there are separators.
// Empty text therefore gives one empty part, and a trailing separator gives a final empty part.
// The tests count on this: a header and two records, each ending in \r\n, split into four lines,
// the last one empty.
std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

// Renders the table into memory. A failing WriteCsvExport result is recorded as a test failure,
// but the bytes written so far are still returned, so the caller's comparisons still run.
std::string ExportBytes(const RecordTable& table, const RenderLocale& locale)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteCsvExport(buffer, table, locale));
    return buffer.data().toStdString();
}

// Two records set by hand: every field of their lines can be written down.
RecordTable HandMadeTable()
{
    // NextSlot hands out the next slot and counts it as a record. values is indexed by entry
    // number, so values[4] lands in the first field after the time.
    RecordTable table;
    TelemetryRecord& first = *table.NextSlot();
    first.fcpuRtcSeconds = 1292769192;
    first.ptbRtcSeconds = 99;  // entries 2 and 3 are not exported
    first.resetCount = 5;
    first.values[4] = 17;
    first.values[6] = 12.5;
    // A NaN value is written as an empty field: the lone ";" between the runs of 27 and 42 zeros
    // below.
    first.values[34] = std::numeric_limits<double>::quiet_NaN();
    first.values[77] = 1;
    // Values keep two decimals, so this becomes -3,14 or -3.14 depending on the locale.
    first.values[148] = -3.14159;
    TelemetryRecord& second = *table.NextSlot();
    second.fcpuRtcSeconds = 1292716800;  // midnight
    // The nearest double to 2.675 lies just below it, so two-decimal rounding gives 2,67, not
    // 2,68.
    second.values[5] = 2.675;
    return table;
}

TEST(CsvExportTest, HeaderNamesEveryExportedEntry)
{
    // An empty table still writes the header. front() is the text before the first \r\n.
    const std::string header = Split(ExportBytes(RecordTable{}, German()), "\r\n").front();
    EXPECT_TRUE(header.starts_with("FCPU_Time;Error Status       ;SD Error Status    ;UHF 3.3V Current   ;"));
    EXPECT_TRUE(header.ends_with(";PR Test Oscillator ;FCPU Temp Sensor   ;Command Queue      ;"));
    EXPECT_NE(header.find(";Accel Y            ;Accel Z;Gyro Mag X         ;"), std::string::npos);
    EXPECT_EQ(Split(header, ";").size(), 147u);  // 146 fields, each followed by ";"
}

TEST(CsvExportTest, EmptyTableGivesTheHeaderAlone)
{
    RecordTable table = HandMadeTable();
    table.Reset();  // the slots keep their records, but the count says none
    const std::string bytes = ExportBytes(table, American());
    // The header is followed by one \r\n and nothing more, so after Reset the export must ignore
    // the records still held in the slots.
    EXPECT_TRUE(bytes.ends_with("Command Queue      ;\r\n"));
    EXPECT_EQ(Split(bytes, "\r\n").size(), 2u);
}

TEST(CsvExportTest, RecordLinesUnderADayMonthYearLocaleWithDecimalComma)
{
    const std::vector<std::string> lines = Split(ExportBytes(HandMadeTable(), German()), "\r\n");
    ASSERT_EQ(lines.size(), 4u);
    // Field count: the time, then entries 4 to 148, which is 1 + 3 + 27 + 1 + 42 + 1 + 70 + 1 =
    // 146. Entries 2 and 3 never appear, and every field, the last one included, ends in ";".
    EXPECT_EQ(lines[1], "19.12.2010 14:33:12;17,00;0,00;12,50;" + Repeat("0,00;", 27) + ";" + Repeat("0,00;", 42) +
                            "1,00;" + Repeat("0,00;", 70) + "-3,14;");
    // A clock of exactly midnight gives a time field with the date alone. Entry 5 is the only
    // nonzero value, followed by 143 zeros for entries 6 to 148.
    EXPECT_EQ(lines[2], "19.12.2010;0,00;2,67;" + Repeat("0,00;", 143));
    EXPECT_EQ(lines[3], "");
}

TEST(CsvExportTest, RecordLinesUnderAMonthDayYearLocaleWithDecimalPoint)
{
    const std::vector<std::string> lines = Split(ExportBytes(HandMadeTable(), American()), "\r\n");
    ASSERT_EQ(lines.size(), 4u);
    // Same values with the month first, a 12-hour clock with AM/PM, and a decimal point.
    EXPECT_EQ(lines[1], "12/19/2010 2:33:12 PM;17.00;0.00;12.50;" + Repeat("0.00;", 27) + ";" +
                            Repeat("0.00;", 42) + "1.00;" + Repeat("0.00;", 70) + "-3.14;");
    EXPECT_EQ(lines[2], "12/19/2010;0.00;2.67;" + Repeat("0.00;", 143));
}

// The reception time's column goes first and leaves every other field as it was; the
// default export never shows it, whatever the records hold.
TEST(CsvExportTest, ReceptionTimeColumnComesFirstWhenAskedFor)
{
    RecordTable table = HandMadeTable();
    // Slots are numbered from 1, so only the first record gets a reception time; the second has
    // none.
    SetReceptionTime(table.Slot(1), 0x00000187E08CCACDULL);  // the bytes 00 00 01 87 E0 8C CA CD
    const std::string firstLine = "19.12.2010 14:33:12;17,00;0,00;12,50;" + Repeat("0,00;", 27) + ";" +
                                  Repeat("0,00;", 42) + "1,00;" + Repeat("0,00;", 70) + "-3,14;";
    const std::string secondLine = "19.12.2010;0,00;2,67;" + Repeat("0,00;", 143);

    const std::vector<std::string> plain = Split(ExportBytes(table, German()), "\r\n");
    ASSERT_EQ(plain.size(), 4u);
    // The default header is exactly CsvHeaderLine's first line, so the column stays absent even
    // though slot 1 now holds a time.
    EXPECT_EQ(plain[0], Split(CsvHeaderLine(), "\r\n").front());
    EXPECT_EQ(plain[1], firstLine);
    EXPECT_EQ(plain[2], secondLine);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_EQ(WriteCsvExport(buffer, table, German(), {}, 2, CsvColumns::ReceptionTimeFirst), WriteEnd::Finished);
    const std::vector<std::string> lines = Split(buffer.data().toStdString(), "\r\n");
    ASSERT_EQ(lines.size(), 4u);
    // With the column, the header gains one leading name and each record line one leading field.
    // The record without a reception time gets an empty leading field, just ";".
    EXPECT_EQ(lines[0], "Reception Time (UTC);" + plain[0]);
    EXPECT_EQ(lines[1], "2023-05-03T07:38:56.077Z;" + firstLine);
    EXPECT_EQ(lines[2], ";" + secondLine);
    EXPECT_EQ(lines[3], "");
}

// A decode run of a small capture and its export next to it.
class CsvExportFileTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Two beacon frames with a rejected frame between them.
    static std::vector<std::uint8_t> FixtureCapture()
    {
        std::vector<std::uint8_t> capture;
        // Worked value for entry 38: -781 * 2048 = -1599488, / 3124 = -512, / 512 = -1, which the
        // export shows as -1,00 in field 36.
        testsupport::Append(capture, BeaconFrameBuilder()
                                         .S32(29, 1292769192)  // flight computer clock
                                         .U16(41, 17)          // entry 4, as read
                                         .U16(45, 125)         // entry 6: raw / 10
                                         .S16(117, -781)       // entry 38: ((raw * 2048) / 3124) / 512
                                         .Kiss());
        testsupport::Append(capture, BeaconFrameBuilder().SecondAddress("CQ", testsupport::SsidByte(3)).Kiss());
        testsupport::Append(capture, BeaconFrameBuilder().S32(29, 1292716800).Kiss());
        return capture;
    }

    RunResult Decode(const QString& capturePath, const RenderLocale& locale)
    {
        // The path goes through QFile::encodeName so that a non-ASCII name reaches DecodeRun as
        // local 8-bit bytes. DecodeRun reports the result of the locale's export step in
        // exportOutcome.
        return DecodeRun(state_, QFile::encodeName(capturePath).toStdString(), {}, MakeCsvExportStep(locale));
    }

    QTemporaryDir dir_;
    // One DecoderState serves every Decode call in a test, so a later run decodes into a table
    // that earlier runs filled.
    DecoderState state_;
};

TEST_F(CsvExportFileTest, WritesTheDecodedRecordsNextToTheCapture)
{
    struct LocaleCase {
        RenderLocale locale;
        std::vector<std::string> first;  // fields 1, 2, 4, 5 and 36 of record 1
        std::string secondTime;
    };
    // Field n of a record holds entry n + 2, so fields 4, 5 and 36 are entries 6, 7 and 38.
    const LocaleCase cases[] = {
        {German(), {"19.12.2010 14:33:12", "17,00", "12,50", "-2500,00", "-1,00"}, "19.12.2010"},
        {American(), {"12/19/2010 2:33:12 PM", "17.00", "12.50", "-2500.00", "-1.00"}, "12/19/2010"},
    };
    ASSERT_TRUE(WriteFile(Path("pass1.2010.kss"), FixtureCapture()));
    // Both locales decode the same capture with the same state, so the second pass replaces the
    // pass1.csv written by the first.
    for (const LocaleCase& c : cases) {
        const RunResult result = Decode(Path("pass1.2010.kss"), c.locale);
        ASSERT_EQ(result.recordCount, 2u);
        EXPECT_TRUE(result.exportOutcome.written) << result.exportOutcome.reason;
        // The export name is the capture's file name cut at its first dot, plus .csv, so
        // pass1.2010.kss exports to pass1.csv.
        EXPECT_EQ(result.exportOutcome.path, QFile::encodeName(Path("pass1.csv")).toStdString());

        const std::vector<std::string> lines = Split(ReadAll(Path("pass1.csv")), "\r\n");
        ASSERT_EQ(lines.size(), 4u);
        const std::vector<std::string> first = Split(lines[1], ";");
        ASSERT_EQ(first.size(), 147u);
        EXPECT_EQ((std::vector<std::string>{first[0], first[1], first[3], first[4], first[35]}), c.first);
        EXPECT_EQ(first[146], "");
        EXPECT_EQ(Split(lines[2], ";").front(), c.secondTime);
    }
}

TEST_F(CsvExportFileTest, CaptureWithoutBeaconFramesStillGetsItsHeader)
{
    // The only frame is of another type, so no record is decoded, yet an export holding the header
    // alone is still written.
    ASSERT_TRUE(WriteFile(Path("quiet.kss"), BeaconFrameBuilder().Type(9).Kiss()));
    const RunResult result = Decode(Path("quiet.kss"), German());
    EXPECT_EQ(result.recordCount, 0u);
    ASSERT_TRUE(result.exportOutcome.written);
    const std::string bytes = ReadAll(Path("quiet.csv"));
    EXPECT_TRUE(bytes.starts_with("FCPU_Time;Error Status       ;"));
    EXPECT_EQ(Split(bytes, "\r\n").size(), 2u);
}

TEST_F(CsvExportFileTest, MoreThanAThousandRecordsAreAllExported)
{
    ASSERT_TRUE(WriteFile(Path("long.kss"), testsupport::SampleCapture(1200, 3)));
    const RunResult result = Decode(Path("long.kss"), German());
    ASSERT_EQ(result.recordCount, 1200u);
    const std::vector<std::string> lines = Split(ReadAll(Path("long.csv")), "\r\n");
    // 1200 records give 1202 parts: the header, one line per record, and the empty part after the
    // final \r\n. lines[1200] is record 1200, stamped 1199 * 30 s = 35970 s after 12:00:00, which
    // is 21:59:30.
    ASSERT_EQ(lines.size(), 1202u);
    // The sample's clock starts at 2010-01-01 12:00:00 and advances 30 s a beacon.
    EXPECT_TRUE(lines[1200].starts_with("01.01.2010 21:59:30;")) << lines[1200];
}

TEST_F(CsvExportFileTest, DecodingAgainReplacesTheExport)
{
    std::vector<std::uint8_t> capture = FixtureCapture();
    ASSERT_TRUE(WriteFile(Path("pass1.kss"), capture));
    Decode(Path("pass1.kss"), German());
    // The replacement capture holds a single beacon whose clock reads 86399 s, the last second of
    // the epoch's first day.
    ASSERT_TRUE(WriteFile(Path("pass1.kss"), BeaconFrameBuilder().S32(29, 86399).Kiss()));
    const RunResult result = Decode(Path("pass1.kss"), German());
    ASSERT_TRUE(result.exportOutcome.written);
    const std::vector<std::string> lines = Split(ReadAll(Path("pass1.csv")), "\r\n");
    // Three parts (the header, the one new record and the trailing empty part) show that neither
    // record of the first run was kept.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].starts_with("01.01.1970 23:59:59;"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2);  // no leftover temporary file
}

TEST_F(CsvExportFileTest, FolderInThePlaceOfTheExportIsReported)
{
    ASSERT_TRUE(WriteFile(Path("pass1.kss"), FixtureCapture()));
    // A directory standing at the export's name makes the write fail, while decoding must still
    // complete.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("pass1.csv"));
    const RunResult result = Decode(Path("pass1.kss"), German());
    EXPECT_EQ(result.outcome, RunOutcome::Completed);
    EXPECT_EQ(result.recordCount, 2u);  // the records stay decoded
    EXPECT_FALSE(result.exportOutcome.written);
    EXPECT_FALSE(result.exportOutcome.reason.empty());
    EXPECT_TRUE(QFileInfo(Path("pass1.csv")).isDir());
}

TEST_F(CsvExportFileTest, FailedExportLeavesThePreviousOneByteForByte)
{
    const std::string previous = "FCPU_Time;previous export;\r\n";
    ASSERT_TRUE(WriteFile(Path("pass1.csv"), std::vector<std::uint8_t>(previous.begin(), previous.end())));
    RecordTable table;
    for (int r = 0; r < 100; ++r) table.NextSlot();  // about 70 KB of export

    // Writes past 16 KB fail (EFBIG), as on a full disk; root ignores permissions but not this.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write beyond RLIMIT_FSIZE returns EFBIG instead of ending the
    // process. The old handler is kept so it can be put back.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ExportOutcome outcome = WriteCsvExportFile(QFile::encodeName(Path("pass1.csv")).toStdString(),
                                                     QFile::encodeName(Path("pass1.kss")).toStdString(), table, German());
    // The limit and handler are restored right after the export, so the reads below and later
    // tests run without the 16 KB cap.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.reason, std::strerror(EFBIG));  // the system's words, not "Unknown error"
    EXPECT_EQ(ReadAll(Path("pass1.csv")), previous);
    // Listing hidden files too shows that no temporary file survived the failed write. pass1.kss
    // was only a name and was never created.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pass1.csv"});
}

TEST_F(CsvExportFileTest, CaptureIsNeverReplacedByItsOwnExport)
{
    const std::vector<std::uint8_t> capture = FixtureCapture();
    const std::string captureBytes(capture.begin(), capture.end());
    // This capture is itself named .csv, so its derived export name is its own path.
    ASSERT_TRUE(WriteFile(Path("pass1.csv"), capture));
    ASSERT_TRUE(WriteFile(Path("pass2.kss"), capture));
    ASSERT_TRUE(QFile::link(Path("pass2.kss"), Path("pass2.csv")));  // the export name leads to the capture

    // Both captures decode fully, yet the export is refused with the same reason, whether the
    // derived name is the capture's own path or a link to it.
    for (const char* name : {"pass1.csv", "pass2.kss"}) {
        const RunResult result = Decode(Path(name), German());
        EXPECT_EQ(result.recordCount, 2u) << name;
        EXPECT_FALSE(result.exportOutcome.written) << name;
        EXPECT_EQ(result.exportOutcome.reason, "the export would replace the capture itself") << name;
    }
    EXPECT_EQ(ReadAll(Path("pass1.csv")), captureBytes);
    EXPECT_EQ(ReadAll(Path("pass2.kss")), captureBytes);
}

}  // namespace
}  // namespace qav1
