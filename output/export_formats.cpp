/*
 * Keeps the export formats in one constant table and answers every question about a format from
 * it. Each row gives the format's name, its extension, the first bytes of an earlier export and a
 * renderer factory. RowOf and FormatNamed search the table by format or by name. ExportRequestFor
 * joins a row's extension and first lines through ExportRequest. MakeExportStreamSink makes the
 * renderer once and gives the sink a writer maker that builds a threaded FormatWriter on whatever
 * device the sink opens.
 */
#include "export_formats.h"

#include "export_stream_sink.h"
#include "export_target.h"
#include "influx_lines.h"
#include "json_lines.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qav1 {

namespace {

// The lambdas capture nothing, so each converts to the row's plain function pointer; the array's
// size is deduced from the rows.
const std::array kRows{
    ExportFormatRow{.format = ExportFormat::Csv,
                    .name = "csv",
                    .extension = ".csv",
                    // with or without the reception time's column
                    .firstLines = [] { return std::vector{CsvHeaderLine(CsvColumns::Standard),
                                                          CsvHeaderLine(CsvColumns::ReceptionTimeFirst)}; },
                    .makeRenderer = [](const ExportSettings& s) { return MakeCsvRenderer(s.locale, s.csvColumns); }},
    ExportFormatRow{.format = ExportFormat::JsonLines,
                    .name = "jsonl",
                    .extension = ".jsonl",
                    .firstLines = [] { return std::vector{JsonLinesRenderer::FirstBytes(),
                                                          JsonLinesRenderer::FirstBytesBeforeReceptionTimes()}; },
                    .makeRenderer = [](const ExportSettings& s) { return MakeJsonLinesRenderer(s.limits); }},
    ExportFormatRow{.format = ExportFormat::Influx,
                    .name = "influx",
                    .extension = ".lp",
                    .firstLines = [] { return std::vector{InfluxLineRenderer::FirstBytes()}; },
                    .makeRenderer = [](const ExportSettings& s) { return MakeInfluxRenderer(s.station); }},
};

}  // namespace

std::span<const ExportFormatRow> ExportFormats() { return kRows; }

const ExportFormatRow& RowOf(ExportFormat format)
{
    // Each of the three ExportFormat values has a row, so the search always finds one and the
    // dereference is of a real row.
    return *std::ranges::find(kRows, format, &ExportFormatRow::format);
}

std::optional<ExportFormat> FormatNamed(std::string_view name)
{
    const auto* row = std::ranges::find(kRows, name, &ExportFormatRow::name);
    if (row == kRows.end()) return std::nullopt;
    return row->format;
}

std::string FormatNamesText()
{
    std::string text;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // Every name after the first gets a separator, and the last one gets " or ": one row gives
        // just its name, two give "a or b".
        if (i > 0) text += i + 1 == kRows.size() ? " or " : ", ";
        text += kRows[i].name;
    }
    return text;
}

SaveRequest ExportRequestFor(ExportFormat format, const std::string& capturePath,
                             const std::optional<std::string>& namedPath)
{
    const ExportFormatRow& row = RowOf(format);
    return ExportRequest(capturePath, namedPath, row.extension, row.firstLines());
}

std::vector<std::string> EveryFormatsFirstLines()
{
    std::vector<std::string> lines;
    // The lines are moved out of each row's temporary vector and appended in table order.
    for (const ExportFormatRow& row : kRows) std::ranges::move(row.firstLines(), std::back_inserter(lines));
    return lines;
}

std::unique_ptr<FormatRenderer> MakeFormatRenderer(ExportFormat format, const ExportSettings& settings)
{
    return RowOf(format).makeRenderer(settings);
}

std::unique_ptr<RecordSink> MakeExportStreamSink(ExportFormat format, std::optional<SaveRequest> request,
                                                 const ExportSettings& settings)
{
    // Shared, so that the copyable std::function can hold the renderer; each writer it makes gives
    // its threads copies of this one renderer.
    std::shared_ptr<const FormatRenderer> renderer = MakeFormatRenderer(format, settings);
    return std::make_unique<ExportStreamSink>(
        std::move(request), [renderer, threads = settings.renderThreads](QIODevice& device) {
            return MakeFormatWriter(device, *renderer, threads);
        });
}

}  // namespace qav1
