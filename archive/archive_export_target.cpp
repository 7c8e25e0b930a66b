#include "archive_export_target.h"

namespace qav1 {

SaveRequest ArchiveExportRequest(const std::string& archivePath, const std::optional<std::string>& output,
                                 ExportFormat format)
{
    SaveRequest request = ExportRequestFor(format, archivePath, output);
    // An earlier export in any format, known by the first lines the derived names know.
    request.ownFirstLines = EveryFormatsFirstLines();
    request.replaceOnlyOwn = true;
    request.captureWhat = "archive";
    return request;
}

}  // namespace qav1
