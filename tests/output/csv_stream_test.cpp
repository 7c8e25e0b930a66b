// The command line's streamed export against the window's export of the kept table: the
// same bytes for every capture, whatever the earlier runs left in the table's slots.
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

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qav1 {
namespace {

using namespace testsupport;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

std::string Encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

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

class CsvStreamTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // The window's way: the records kept in the table, which an earlier run has filled
    // with other records, then the table written out.
    std::string TableExport(const QString& capture, const RenderLocale& locale)
    {
        const RunResult result = DecodeRun(tableState_, Encoded(capture), {}, MakeCsvExportStep(locale));
        EXPECT_TRUE(result.exportOutcome.written) << result.exportOutcome.reason;
        const QString exported = QString::fromStdString(result.exportOutcome.path);
        std::string bytes = ReadAll(exported);
        QFile::remove(exported);
        return bytes;
    }

    // The command line's way: each record written as it is decoded, in a fresh state.
    RunResult StreamExport(const QString& capture, const RenderLocale& locale, int renderThreads = 0)
    {
        DecoderState state;
        CsvStreamSink sink(CsvExportRequest(Encoded(capture), Encoded(Path("streamed.csv"))), locale, renderThreads);
        return DecodeRun(state, Encoded(capture), {}, sink);
    }

    QTemporaryDir dir_;
    DecoderState tableState_;
};

TEST_F(CsvStreamTest, StreamedExportEqualsTheTableExportByteForByte)
{
    struct Capture {
        std::string name;
        Bytes bytes;
    };
    std::vector<Capture> captures;
    captures.push_back({"sample.kss", ReadBytes(QAV1_SAMPLE_CAPTURE)});
    std::vector<std::filesystem::path> corpus;
    for (const auto& entry : std::filesystem::directory_iterator(QAV1_FUZZ_CORPUS)) corpus.push_back(entry.path());
    std::sort(corpus.begin(), corpus.end());
    for (const auto& path : corpus) captures.push_back({path.filename().string(), ReadBytes(path)});
    // Several blocks of lines and chunks of slots, ending inside one: 2999 plausible
    // beacons, and random telemetry with its empty temperatures and long numbers.
    captures.push_back({"sample 2999", testsupport::SampleCapture(2999, 7)});
    captures.push_back({"mixed 3 MB", testsupport::MixedCapture(3'000'000, 11)});
    ASSERT_GE(captures.size(), 12u) << "fixture captures are missing";

    // The table first holds the records of a longer capture of other values, and then
    // those of the capture before, so that its slots are never zero when a capture is
    // decoded into it.
    ASSERT_TRUE(WriteFile(Path("earlier.kss"), testsupport::MixedCapture(4'000'000, 5)));
    // Every capture is copied to out.kss: the table's export is then out.csv.
    std::uint32_t longest = 0;
    for (const RenderLocale& locale : {German(), American()}) {
        TableExport(Path("earlier.kss"), locale);
        ASSERT_GT(tableState_.records.Count(), 3999u);
        for (const Capture& capture : captures) {
            SCOPED_TRACE(capture.name);
            ASSERT_TRUE(WriteFile(Path("out.kss"), capture.bytes));
            const std::string expected = TableExport(Path("out.kss"), locale);
            const RunResult streamed = StreamExport(Path("out.kss"), locale);
            ASSERT_TRUE(streamed.exportOutcome.written) << streamed.exportOutcome.reason;
            EXPECT_EQ(streamed.recordCount, tableState_.records.Count());
            EXPECT_TRUE(ReadAll(Path("streamed.csv")) == expected) << "the exports differ";
            longest = std::max(longest, streamed.recordCount);
        }
    }
    EXPECT_GT(longest, 2999u);
    EXPECT_NE(longest % 256, 0u);
}

// However many threads render the lines, they are the lines one renderer writes record by
// record, in the records' order: for the window's export of its table and for the stream.
TEST_F(CsvStreamTest, EveryThreadCountGivesTheLinesOfOneRendererInOrder)
{
    // Random telemetry: days and times vary, as do the numbers' lengths; 3000+ records,
    // not a multiple of the batches.
    ASSERT_TRUE(WriteFile(Path("mixed.kss"), MixedCapture(3'000'000, 23)));
    const ExportStep noExport = [](const std::string&, const RecordTable&, const ExportContext&) {
        return ExportOutcome{.written = true, .path = {}, .reason = {}};
    };
    DecodeRun(tableState_, Encoded(Path("mixed.kss")), {}, noExport);
    const RecordTable& table = tableState_.records;
    ASSERT_GT(table.Count(), 3000u);
    ASSERT_NE(table.Count() % 256, 0u);

    for (const RenderLocale& locale : {German(), American()}) {
        CsvLineRenderer renderer(locale);
        std::string expected = CsvHeaderLine();
        for (std::uint32_t r = 1; r <= table.Count(); ++r) {
            const std::string time(renderer.TimeBytes(table.Slot(r)));
            std::string line(renderer.MaxRecordBytes(time.size()), '\0');
            line.resize(static_cast<std::size_t>(renderer.WriteRecord(line.data(), time, table.Slot(r)) - line.data()));
            expected += line;
        }
        for (const int threads : {1, 2, 3, 5}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            QBuffer table_export;
            table_export.open(QIODevice::WriteOnly);
            ASSERT_EQ(WriteCsvExport(table_export, table, locale, {}, threads), WriteEnd::Finished);
            EXPECT_TRUE(table_export.data().toStdString() == expected) << "the table's export differs";
            // Copies of a renderer that has written every line already, its last day kept.
            QBuffer copies_export;
            copies_export.open(QIODevice::WriteOnly);
            ASSERT_EQ(WriteCsvExport(copies_export, table, renderer, {}, threads), WriteEnd::Finished);
            EXPECT_TRUE(copies_export.data().toStdString() == expected) << "the export by the renderer's copies differs";

            const RunResult streamed = StreamExport(Path("mixed.kss"), locale, threads);
            ASSERT_TRUE(streamed.exportOutcome.written) << streamed.exportOutcome.reason;
            EXPECT_TRUE(ReadAll(Path("streamed.csv")) == expected) << "the streamed export differs";
        }
    }
}

// With the reception time's column, streamed and table exports agree too, and each line
// is the standard line with the time (or nothing) and ";" in front.
TEST_F(CsvStreamTest, ReceptionTimeColumnStreamedEqualsTheTable)
{
    // Timestamp frames, type byte 09 and eight big-endian bytes of milliseconds, before
    // the first beacon and the 300th: 0x187E08CCACD ms and 0x187E08CCACD + 1000 ms.
    const Bytes stampA{0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0xC0};
    const Bytes stampB{0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCE, 0xB5, 0xC0};
    Bytes capture = stampA;
    for (int i = 0; i < 300; ++i) {  // more than one batch
        if (i == 299) Append(capture, stampB);
        Append(capture, BeaconFrameBuilder().S32(29, 1292769192 + i).U16(41, static_cast<std::uint16_t>(i)).Kiss());
    }
    ASSERT_TRUE(WriteFile(Path("stamped.kss"), capture));
    const std::vector<std::string> plain = Split(TableExport(Path("stamped.kss"), German()), "\r\n");
    ASSERT_EQ(plain.size(), 302u);

    const ExportStep noExport = [](const std::string&, const RecordTable&, const ExportContext&) {
        return ExportOutcome{.written = true, .path = {}, .reason = {}};
    };
    DecodeRun(tableState_, Encoded(Path("stamped.kss")), {}, noExport);
    QBuffer tableExport;
    tableExport.open(QIODevice::WriteOnly);
    ASSERT_EQ(WriteCsvExport(tableExport, tableState_.records, German(), {}, 3, CsvColumns::ReceptionTimeFirst),
              WriteEnd::Finished);
    const std::string expected = tableExport.data().toStdString();
    const std::vector<std::string> lines = Split(expected, "\r\n");
    ASSERT_EQ(lines.size(), 302u);
    EXPECT_EQ(lines[0], "Reception Time (UTC);" + plain[0]);
    EXPECT_EQ(lines[1], "2023-05-03T07:38:56.077Z;" + plain[1]);
    for (std::size_t line = 2; line <= 299; ++line) EXPECT_EQ(lines[line], ";" + plain[line]) << "line " << line;
    EXPECT_EQ(lines[300], "2023-05-03T07:38:57.077Z;" + plain[300]);

    // Copies of a renderer with the column write it, header included.
    QBuffer copiesExport;
    copiesExport.open(QIODevice::WriteOnly);
    const CsvLineRenderer withColumn(German(), CsvColumns::ReceptionTimeFirst);
    ASSERT_EQ(WriteCsvExport(copiesExport, tableState_.records, withColumn, {}, 2), WriteEnd::Finished);
    EXPECT_TRUE(copiesExport.data().toStdString() == expected) << "the export by the renderer's copies differs";

    for (const int threads : {1, 2}) {
        DecoderState state;
        CsvStreamSink sink(CsvExportRequest(Encoded(Path("stamped.kss")), Encoded(Path("streamed.csv"))), German(),
                           threads, CsvColumns::ReceptionTimeFirst);
        ASSERT_TRUE(DecodeRun(state, Encoded(Path("stamped.kss")), {}, sink).exportOutcome.written);
        EXPECT_TRUE(ReadAll(Path("streamed.csv")) == expected) << threads << " threads: the streamed export differs";
    }
}

// An export with or without the reception time's column is the program's own: either
// replaces the other at the name derived from the capture.
TEST_F(CsvStreamTest, DerivedNameTakesEitherHeaderForAnEarlierExport)
{
    struct Case {
        const char* name;
        std::string standing;
        CsvColumns columns;
        bool replaced;
    };
    const Case cases[] = {
        {"plain over with the column", CsvHeaderLine(CsvColumns::ReceptionTimeFirst) + ";1;\r\n", CsvColumns::Standard, true},
        {"with the column over plain", CsvHeaderLine() + "1;\r\n", CsvColumns::ReceptionTimeFirst, true},
        {"the column over someone's notes", "Reception Time (UTC);my notes\r\n", CsvColumns::ReceptionTimeFirst, false},
    };
    ASSERT_TRUE(WriteFile(Path("pass.kss"), BeaconFrameBuilder().Kiss()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(Path("pass.csv"), Bytes(c.standing.begin(), c.standing.end())));
        DecoderState state;
        CsvStreamSink sink(CsvExportRequest(Encoded(Path("pass.kss")), std::nullopt), German(), 0, c.columns);
        const RunResult result = DecodeRun(state, Encoded(Path("pass.kss")), {}, sink);
        EXPECT_EQ(result.exportOutcome.written, c.replaced) << result.exportOutcome.reason;
        EXPECT_EQ(ReadAll(Path("pass.csv")).starts_with(CsvHeaderLine(c.columns)), c.replaced);
    }
}

// The stream opens its export only when there is something to export.
TEST_F(CsvStreamTest, NoExportForACaptureThatCannotBeOpened)
{
    const RunResult result = StreamExport(Path("missing.kss"), German());
    EXPECT_EQ(result.outcome, RunOutcome::OpenFailed);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST_F(CsvStreamTest, AbandonedRunLeavesThePreviousExport)
{
    const std::string previous = "FCPU_Time;previous export;\r\n";
    ASSERT_TRUE(WriteFile(Path("streamed.csv"), Bytes(previous.begin(), previous.end())));
    ASSERT_TRUE(WriteFile(Path("pass.kss"), testsupport::SampleCapture(50, 2)));
    DecoderState state;
    int yields = 0;
    {
        CsvStreamSink sink(CsvExportRequest(Encoded(Path("pass.kss")), Encoded(Path("streamed.csv"))), German());
        const RunResult result = DecodeRun(
            state, Encoded(Path("pass.kss")), [&] { return ++yields == 30 ? YieldAnswer::Abandon : YieldAnswer::Continue; },
            sink);
        ASSERT_EQ(result.outcome, RunOutcome::Abandoned);
        EXPECT_GT(result.recordCount, 0u);
    }
    EXPECT_EQ(ReadAll(Path("streamed.csv")), previous);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"pass.kss", "streamed.csv"}));
}

TEST_F(CsvStreamTest, RefusedExportStillDecodesEveryFrame)
{
    struct Case {
        const char* name;
        QString exportName;  // in the test's folder
        bool folder;         // a folder stands at the export's name
    };
    const Case cases[] = {
        {"export would replace the capture", "pass.kss", false},
        {"folder in the export's place", "pass.csv", true},
    };
    const Bytes capture = testsupport::SampleCapture(40, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(Path("pass.kss"), capture));
        if (c.folder) {
            ASSERT_TRUE(QDir(dir_.path()).mkpath(c.exportName));
        }
        DecoderState state;
        CsvStreamSink sink(CsvExportRequest(Encoded(Path("pass.kss")), Encoded(Path(c.exportName))), German());
        const RunResult result = DecodeRun(state, Encoded(Path("pass.kss")), {}, sink);
        EXPECT_EQ(result.outcome, RunOutcome::Completed);
        EXPECT_EQ(result.recordCount, 40u);
        EXPECT_FALSE(result.exportOutcome.written);
        EXPECT_EQ(result.exportOutcome.path, Encoded(Path(c.exportName)));
        EXPECT_FALSE(result.exportOutcome.reason.empty());
        EXPECT_EQ(ReadBytes(Encoded(Path("pass.kss"))), capture);
    }
}

}  // namespace
}  // namespace qav1
