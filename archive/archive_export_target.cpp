#include "archive_export_target.h"

#include "csv_export.h"
#include "json_lines.h"

namespace qav1 {

SaveRequest ArchiveExportRequest(const std::string& archivePath, const std::optional<std::string>& output,
                                 ArchiveExportFormat format)
{
    const bool csv = format == ArchiveExportFormat::Csv;
    SaveRequest request = csv ? CsvExportRequest(archivePath, output) : JsonLinesExportRequest(archivePath, output);
    // An earlier export in either format, known by the first lines the derived names know.
    request.ownFirstLines = CsvExportRequest(archivePath, std::nullopt).ownFirstLines;
    for (std::string& line : JsonLinesExportRequest(archivePath, std::nullopt).ownFirstLines) {
        request.ownFirstLines.push_back(std::move(line));
    }
    request.replaceOnlyOwn = true;
    request.captureWhat = "archive";
    return request;
}

}  // namespace qav1
