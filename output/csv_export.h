#pragma once

#include "decode_run.h"
#include "export_stream_sink.h"
#include "export_target.h"
#include "format_renderer.h"
#include "record_model.h"
#include "ordered_batch_writer.h"
#include "record_sink.h"
#include "render_locale.h"
#include "safe_save.h"
#include "satellite_time_writer.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstddef>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

namespace qav1 {

// The columns of the export: the standard ones, or one more first, "Reception Time
// (UTC)", holding each record's reception time (see reception_time_text.h) or nothing.
enum class CsvColumns { Standard, ReceptionTimeFirst };

// Renders the lines of the export as 8-bit text in the system's code page. Fields are
// never quoted; each is followed by ";" and each line ends with CR LF. Making one resolves
// the locale's time pattern (see SatelliteTimeWriter); a copy keeps it resolved.
class CsvLineRenderer {
public:
    explicit CsvLineRenderer(const RenderLocale& locale, CsvColumns columns = CsvColumns::Standard);

    // The header line (see CsvHeaderLine).
    void AppendHeader(std::string& out) const;
    CsvColumns Columns() const { return columns_; }

    // Field 1 of a record's line: its satellite time in the file's code page; valid until
    // the next call.
    std::string_view TimeBytes(const TelemetryRecord& record) { return timeWriter_.Text(record.fcpuRtcSeconds); }

    // The most bytes a record line can take when its time field has timeBytes bytes.
    std::size_t MaxRecordBytes(std::size_t timeBytes) const;

    // Writes the record's line at out (room for MaxRecordBytes) and returns its end: the
    // reception time when it has that column, the satellite time, then value k in the
    // Fixed2 rendering for k = 4..148 whatever the entry's display class; entries 2 and 3
    // are not exported.
    char* WriteRecord(char* out, std::string_view timeBytes, const TelemetryRecord& record) const;

private:
    SatelliteTimeWriter timeWriter_;
    std::string decimalPoint_;  // the locale's separator in the file's code page
    CsvColumns columns_;
};

// The export's first line, CR LF included: "FCPU_Time;" and the labels of entries
// 4..148, trailing spaces kept, after "Reception Time (UTC);" when that column is asked
// for. It tells an earlier export from other files.
std::string CsvHeaderLine(CsvColumns columns = CsvColumns::Standard);

// The export's renderer (see FormatRenderer) in the locale and columns, or as a copy of renderer.
std::unique_ptr<FormatRenderer> MakeCsvRenderer(const RenderLocale& locale, CsvColumns columns = CsvColumns::Standard);
std::unique_ptr<FormatRenderer> MakeCsvRenderer(const CsvLineRenderer& renderer);

// A writer of export lines to device, the header line already written: records given
// to it are rendered on renderThreads threads (0: as many as suit this machine) and
// written in their order, in large blocks, the same bytes whatever the thread count.
std::unique_ptr<OrderedBatchWriter> MakeCsvLineWriter(QIODevice& device, const RenderLocale& locale,
                                                      int renderThreads = 0,
                                                      CsvColumns columns = CsvColumns::Standard);

// The same, each rendering thread with a copy of renderer, whose locale and columns it
// writes.
std::unique_ptr<OrderedBatchWriter> MakeCsvLineWriter(QIODevice& device, const CsvLineRenderer& renderer,
                                                      int renderThreads = 0);

// Writes the export of records 1..count of the table to device, in large blocks. False
// when a write fails; device.errorString() then says why.
bool WriteCsvExport(QIODevice& device, const RecordTable& table, const RenderLocale& locale);

// The same, calling yieldToWindow every few hundred records: the answer Abandon stops it.
// The lines are rendered on renderThreads threads (0: as many as suit this machine).
WriteEnd WriteCsvExport(QIODevice& device, const RecordTable& table, const RenderLocale& locale,
                        const YieldToWindow& yieldToWindow, int renderThreads = 0,
                        CsvColumns columns = CsvColumns::Standard);

// The same with copies of renderer, for a caller that writes many exports in one locale:
// the time pattern is then resolved once, not once per export.
WriteEnd WriteCsvExport(QIODevice& device, const RecordTable& table, const CsvLineRenderer& renderer,
                        const YieldToWindow& yieldToWindow, int renderThreads = 0);

// Where the export of capturePath goes: the path the user named (--output), or else the
// capture's name with ".csv" (see ExportRequest), where an earlier export is known by its
// header line, with or without the reception time's column.
SaveRequest CsvExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath);

// The command line's sink for the CSV export (see ExportStreamSink): to where the request
// says (see CsvExportRequest), or without one to the process's standard output. The lines
// are rendered on renderThreads threads (0: as many as suit this machine).
class CsvStreamSink final : public ExportStreamSink {
public:
    CsvStreamSink(std::optional<SaveRequest> request, const RenderLocale& locale, int renderThreads = 0,
                  CsvColumns columns = CsvColumns::Standard);
};

// Writes the export to the path the user named (--output), through SaveFile: a device or a
// pipe (e.g. /dev/stdout) is written in place, a file is replaced whole or not at all. A
// path that names the capture itself is refused.
ExportOutcome WriteCsvExportFile(const std::string& exportPath, const std::string& capturePath,
                                 const RecordTable& table, const RenderLocale& locale,
                                 const ExportContext& context = {});

// The export of a decode run, next to the capture: DerivedOutputPath(capture, ".csv"). Only
// an absent name, an empty file or an earlier export is written there.
ExportOutcome CsvExport(const std::string& capturePath, const RecordTable& table,
                        const RenderLocale& locale, const ExportContext& context = {});

// The export step that ends a DecodeRun, with the locale fixed for the run.
ExportStep MakeCsvExportStep(const RenderLocale& locale);

}  // namespace qav1
