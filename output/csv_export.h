#pragma once

#include "decode_run.h"
#include "record_model.h"
#include "render_locale.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>

namespace qav1 {

// Renders the lines of the export as 8-bit text in the system's code page. Fields are
// never quoted; each is followed by ";" and each line ends with CR LF.
class CsvLineRenderer {
public:
    explicit CsvLineRenderer(const RenderLocale& locale);

    // "FCPU_Time;" and the labels of entries 4..148, trailing spaces kept.
    void AppendHeader(std::string& out) const;

    // Field 1 of a record's line: its satellite time in the file's code page.
    QByteArray TimeBytes(const TelemetryRecord& record) const;

    // The most bytes a record line can take when its time field has timeBytes bytes.
    std::size_t MaxRecordBytes(std::size_t timeBytes) const;

    // Writes the record's line at out (room for MaxRecordBytes) and returns its end: the
    // satellite time, then value k in the Fixed2 rendering for k = 4..148 whatever the
    // entry's display class; entries 2 and 3 are not exported.
    char* WriteRecord(char* out, const QByteArray& timeBytes, const TelemetryRecord& record) const;

private:
    RenderLocale locale_;
    std::string decimalPoint_;  // the locale's separator in the file's code page
};

// Writes the export of records 1..count of the table to device, in large blocks. False
// when a write fails; device.errorString() then says why.
bool WriteCsvExport(QIODevice& device, const RecordTable& table, const RenderLocale& locale);

// Writes the export to exportPath through a save file, so that a failed export leaves no
// half-written file and the previous export intact. A device or pipe (e.g. /dev/stdout)
// is written in place. A path that names the capture itself is refused: the capture is
// never replaced.
ExportOutcome WriteCsvExportFile(const QString& exportPath, const QString& capturePath,
                                 const RecordTable& table, const RenderLocale& locale);

// The same for an export whose content writeContent writes to the device it is given
// (false when a write failed).
ExportOutcome WriteExportFile(const QString& exportPath, const QString& capturePath,
                              const std::function<bool(QIODevice&)>& writeContent);

// The export of a decode run, next to the capture: DerivedOutputPath(capture, ".csv").
ExportOutcome CsvExport(const std::string& capturePath, const RecordTable& table,
                        const RenderLocale& locale);

// The export step that ends a DecodeRun, with the locale fixed for the run.
ExportStep MakeCsvExportStep(const RenderLocale& locale);

}  // namespace qav1
