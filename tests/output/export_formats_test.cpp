// The table of export formats: names, derived names, and the first bytes by which an
// earlier export of each format is known again.
#include "export_formats.h"

#include "test_locales.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace qav1 {
namespace {

struct RowCase {
    const char* label;
    ExportFormat format;
    ExportSettings settings;
    const char* name;
    const char* derivedPath;  // of /data/pass1.kss
};

void PrintTo(const RowCase& row, std::ostream* out) { *out << row.label; }

class ExportFormatRowTest : public ::testing::TestWithParam<RowCase> {};

// Whatever the settings, a file the format's writer made begins with one of the bytes
// that tell an earlier export of that format: else a second run would refuse to replace
// the first run's export.
TEST_P(ExportFormatRowTest, ExportBeginsWithItsFirstLines)
{
    TelemetryRecord record;
    record.fcpuRtcSeconds = 1292769192;
    record.resetCount = 3;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ExportSettings settings = GetParam().settings;
    settings.locale = testsupport::FixedLocale();
    const auto renderer = MakeFormatRenderer(GetParam().format, settings);
    const auto writer = MakeFormatWriter(buffer, *renderer, 1);
    *writer->NextRecord() = record;
    writer->RecordDecoded();
    ASSERT_TRUE(writer->Finish());
    const std::string written = buffer.data().toStdString();
    const std::vector<std::string> firstLines = RowOf(GetParam().format).firstLines();
    EXPECT_TRUE(std::ranges::any_of(firstLines, [&](const std::string& first) { return written.starts_with(first); }))
        << written.substr(0, 80);
}

TEST_P(ExportFormatRowTest, NameAndDerivedPath)
{
    EXPECT_EQ(FormatNamed(GetParam().name), GetParam().format);
    const SaveRequest derived = ExportRequestFor(GetParam().format, "/data/pass1.kss", std::nullopt);
    EXPECT_EQ(derived.path, GetParam().derivedPath);
    EXPECT_TRUE(derived.derivedName);
    EXPECT_EQ(derived.ownFirstLines, RowOf(GetParam().format).firstLines());
    // A name the user gave is taken as it is, and may be anything the user chose.
    const SaveRequest named = ExportRequestFor(GetParam().format, "/data/pass1.kss", std::string("/tmp/out.txt"));
    EXPECT_EQ(named.path, "/tmp/out.txt");
    EXPECT_FALSE(named.derivedName);
    EXPECT_TRUE(named.ownFirstLines.empty());
}

const LimitsTable kNoLimits{};

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportFormatRowTest,
    ::testing::Values(
        RowCase{"Csv", ExportFormat::Csv, {}, "csv", "/data/pass1.csv"},
        RowCase{"CsvReceptionTime",
                ExportFormat::Csv,
                {.csvColumns = CsvColumns::ReceptionTimeFirst},
                "csv",
                "/data/pass1.csv"},
        RowCase{"JsonLines", ExportFormat::JsonLines, {}, "jsonl", "/data/pass1.jsonl"},
        RowCase{"JsonLinesWithLimits", ExportFormat::JsonLines, {.limits = &kNoLimits}, "jsonl", "/data/pass1.jsonl"},
        RowCase{"Influx", ExportFormat::Influx, {}, "influx", "/data/pass1.lp"},
        RowCase{"InfluxWithStation", ExportFormat::Influx, {.station = "DL1ABC-7"}, "influx", "/data/pass1.lp"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ExportFormatNamesTest, UnknownNamesAndTheListForMessages)
{
    for (const char* name : {"", "CSV", "json", "lp", "csv "}) EXPECT_EQ(FormatNamed(name), std::nullopt) << name;
    EXPECT_EQ(FormatNamesText(), "csv, jsonl or influx");
}

}  // namespace
}  // namespace qav1
