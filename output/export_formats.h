#pragma once

// The export formats, one row each: what the user calls it, the extension of a name
// derived from the capture's, what an earlier export of it begins with, and its renderer.
// Every command and window that writes an export takes its format from here.

#include "csv_export.h"
#include "entry_limits.h"
#include "format_renderer.h"
#include "record_sink.h"
#include "render_locale.h"
#include "safe_save.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qav1 {

enum class ExportFormat { Csv, JsonLines, Influx };

// What the renderers are told; each format reads what concerns it.
struct ExportSettings {
    RenderLocale locale{};                         // CSV: numbers and the satellite time
    CsvColumns csvColumns = CsvColumns::Standard;  // CSV: the reception time's column
    const LimitsTable* limits = nullptr;           // JSON Lines: the "limits" member; outlives the renderer
    std::string station{};                         // line protocol: the station's tag
    int renderThreads = 0;                         // threads of a stream's writer; 0: the machine's choice
};

struct ExportFormatRow {
    ExportFormat format;
    std::string_view name;       // as --format names it
    std::string_view extension;  // of a name derived from the capture's, "." included
    // The bytes an earlier export of this format begins with (any of them).
    std::vector<std::string> (*firstLines)();
    std::unique_ptr<FormatRenderer> (*makeRenderer)(const ExportSettings& settings);
};

std::span<const ExportFormatRow> ExportFormats();
const ExportFormatRow& RowOf(ExportFormat format);
// The format of that name; none for a name no format has.
std::optional<ExportFormat> FormatNamed(std::string_view name);
// The names in the table's order, for a message: "csv, jsonl or influx".
std::string FormatNamesText();

// Where the export of capturePath goes in the format: the path the user named, or else
// the capture's name with the format's extension (see ExportRequest), where an earlier
// export is known by the format's first lines.
SaveRequest ExportRequestFor(ExportFormat format, const std::string& capturePath,
                             const std::optional<std::string>& namedPath);

// The first lines of every format's exports: a file that begins with one is an export.
std::vector<std::string> EveryFormatsFirstLines();

// The format's renderer for these settings.
std::unique_ptr<FormatRenderer> MakeFormatRenderer(ExportFormat format, const ExportSettings& settings);

// The command line's sink for the format (see ExportStreamSink): to where the request
// says, or without one to the process's standard output, on settings.renderThreads threads.
std::unique_ptr<RecordSink> MakeExportStreamSink(ExportFormat format, std::optional<SaveRequest> request,
                                                 const ExportSettings& settings);

}  // namespace qav1
