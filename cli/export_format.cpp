/*
 * Maps the --format choice to the followed export's format and to the matching export save
 * request. Csv leaves each switch, so the return after it also serves any value outside the listed
 * ones.
 */
#include "export_format.h"

#include "csv_export.h"
#include "influx_lines.h"
#include "json_lines.h"

namespace qav1 {

FollowedExportSink::Format FollowedFormat(CommandLine::Format format)
{
    switch (format) {
    case CommandLine::Format::JsonLines: return FollowedExportSink::Format::JsonLines;
    case CommandLine::Format::Influx: return FollowedExportSink::Format::Influx;
    case CommandLine::Format::Csv: break;
    }
    return FollowedExportSink::Format::Csv;
}

SaveRequest ExportRequestFor(CommandLine::Format format, const std::string& capturePath,
                             const std::optional<std::string>& namedPath)
{
    switch (format) {
    case CommandLine::Format::JsonLines: return JsonLinesExportRequest(capturePath, namedPath);
    case CommandLine::Format::Influx: return InfluxExportRequest(capturePath, namedPath);
    case CommandLine::Format::Csv: break;
    }
    return CsvExportRequest(capturePath, namedPath);
}

}  // namespace qav1
