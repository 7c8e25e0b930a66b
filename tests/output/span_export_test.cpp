// An exported span: the same lines, cut from the whole export, in both forms.
#include "span_export.h"

#include "csv_export.h"
#include "json_lines.h"

#include "test_files.h"
#include "test_locales.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qav1 {
namespace {

using testsupport::FixedLocale;

constexpr std::int32_t kT0 = 1292769192;

// Ten records with values that render differently everywhere; record 4 has a gap and
// records 2 and 7 were heard with a timestamp.
void Fill(RecordTable& table)
{
    table.Reset();
    for (int r = 1; r <= 10; ++r) {
        TelemetryRecord* record = table.NextSlot();
        record->fcpuRtcSeconds = kT0 + 10 * r;
        record->ptbRtcSeconds = 100u + static_cast<std::uint32_t>(r);
        record->resetCount = r;
        for (int k : ValueEntries()) record->values[static_cast<std::size_t>(k)] = r * 1.25 - k / 7.0;
        if (r == 2 || r == 7) SetReceptionTime(*record, 1683099536077u + static_cast<std::uint64_t>(r) * 1000u);
    }
    table.Slot(4).values[38] = std::nan("");
}

// The lines of a text, each with its line end.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "a line without its end";
    return lines;
}

std::string Whole(const RecordTable& table, ExportFormat format, const RenderLocale& locale)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const bool written = format == ExportFormat::Csv ? WriteCsvExport(buffer, table, locale) : WriteJsonLines(buffer, table, 1);
    EXPECT_TRUE(written);
    return buffer.data().toStdString();
}

std::string Span(const RecordTable& table, const SpanSelection& selection, ExportFormat format,
                 const RenderLocale& locale)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteSpan(buffer, TableRecords(table), selection, format, locale));
    return buffer.data().toStdString();
}

// Cuts the fields of a line, each ended by `separator`, to the ones at `keep`.
std::string Cut(const std::string& line, char separator, const std::vector<std::size_t>& keep, std::size_t prefix,
                std::size_t suffix)
{
    const std::string inner = line.substr(prefix, line.size() - prefix - suffix);
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t at = inner.find(separator); at != std::string::npos; at = inner.find(separator, start)) {
        fields.push_back(inner.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(inner.substr(start));
    std::string cut = line.substr(0, prefix);
    for (std::size_t i = 0; i < keep.size(); ++i) {
        if (i > 0 && separator == ',') cut += ',';
        cut += fields.at(keep[i]);
        if (separator == ';') cut += ';';
    }
    return cut + line.substr(line.size() - suffix);
}

struct SpanCase {
    ExportFormat format;
    char decimalPoint;
};

class SpanExportTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanExportTest, AllEntriesAreTheWholeExportsLinesOfTheSpan)
{
    RecordTable table;
    Fill(table);
    const RenderLocale locale = FixedLocale(QChar::fromLatin1(GetParam().decimalPoint));
    const std::vector<std::string> whole = Lines(Whole(table, GetParam().format, locale));
    ASSERT_EQ(whole.size(), GetParam().format == ExportFormat::Csv ? 11u : 10u);
    const std::size_t header = GetParam().format == ExportFormat::Csv ? 1 : 0;

    // Records 3 to 7: the header, if any, and those records' lines, no more.
    std::string expected = header ? whole[0] : std::string();
    for (std::size_t r = 3; r <= 7; ++r) expected += whole[r - 1 + header];
    EXPECT_EQ(Span(table, {.records = {3, 4, 5, 6, 7}, .entries = {}}, GetParam().format, locale), expected);

    // The first and the last record alone.
    EXPECT_EQ(Span(table, {.records = {1}, .entries = {}}, GetParam().format, locale), (header ? whole[0] : "") + whole[header]);
    EXPECT_EQ(Span(table, {.records = {10}, .entries = {}}, GetParam().format, locale), (header ? whole[0] : "") + whole.back());
    // No record: the header alone.
    EXPECT_EQ(Span(table, {}, GetParam().format, locale), header ? whole[0] : "");
}

TEST_P(SpanExportTest, ChartedEntriesAreTheirColumnsCutFromTheExport)
{
    RecordTable table;
    Fill(table);
    const RenderLocale locale = FixedLocale(QChar::fromLatin1(GetParam().decimalPoint));
    const bool csv = GetParam().format == ExportFormat::Csv;
    const std::vector<std::string> whole = Lines(Whole(table, GetParam().format, locale));
    // Entries 38 and 123, asked for out of order, and a clock that is no value entry.
    const SpanSelection selection{.records = {2, 4}, .entries = {123, 38, 2}};
    // CSV: field 0 the time, entry k in field k - 3. JSON: member 0 "received", member k
    // entry k; the line is "{" members "}" and its end.
    const std::vector<std::size_t> keep = csv ? std::vector<std::size_t>{0, 35, 120} : std::vector<std::size_t>{0, 1, 38, 123};
    const std::size_t prefix = csv ? 0 : 1;
    std::string expected;
    if (csv) expected += Cut(whole[0], ';', keep, 0, 2);
    for (std::size_t r : {2u, 4u}) {
        const std::string& line = whole[r - 1 + (csv ? 1 : 0)];
        expected += csv ? Cut(line, ';', keep, prefix, 2) : Cut(line, ',', keep, prefix, 2);
    }
    const std::string span = Span(table, selection, GetParam().format, locale);
    EXPECT_EQ(span, expected);
    // Spot checks by hand: the header names the two entries, record 4's Mag X is a gap.
    if (csv) {
        EXPECT_EQ(Lines(span)[0], "FCPU_Time;PNI Mag X          ;Batt Voltage       ;\r\n");
    } else {
        EXPECT_NE(span.find("\"pni_mag_x\":null"), std::string::npos);
        EXPECT_EQ(span.find("\"pni_mag_y\""), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SpanExportTest,
                         ::testing::Values(SpanCase{ExportFormat::Csv, '.'}, SpanCase{ExportFormat::Csv, ','},
                                           SpanCase{ExportFormat::JsonLines, '.'}));

TEST(SaveSpanTest, WritesThroughTheSafeSavePath)
{
    RecordTable table;
    Fill(table);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("span.csv")).toStdString();
    const SaveOutcome saved = SaveSpan(path, TableRecords(table), {.records = {5}, .entries = {}}, ExportFormat::Csv, FixedLocale());
    EXPECT_TRUE(saved.Saved()) << saved.reason;
    EXPECT_EQ(testsupport::ReadAll(QString::fromStdString(path)),
              CsvHeaderLine() + Lines(Whole(table, ExportFormat::Csv, FixedLocale()))[5]);
    // A folder in the way: not saved, with the system's reason.
    const SaveOutcome refused = SaveSpan(dir.path().toStdString(), TableRecords(table), {.records = {5}, .entries = {}}, ExportFormat::Csv, FixedLocale());
    EXPECT_FALSE(refused.Saved());
    EXPECT_FALSE(refused.reason.empty());
}

}  // namespace
}  // namespace qav1
