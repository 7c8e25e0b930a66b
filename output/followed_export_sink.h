#pragma once

#include "csv_export.h"
#include "export_target.h"
#include "influx_lines.h"
#include "json_lines.h"
#include "record_sink.h"
#include "render_locale.h"

#include <memory>
#include <optional>
#include <string>

namespace qav1 {

// The sink of a followed capture or a live link: writes the export's header at once (CSV;
// JSON Lines and line protocol have none) and each record's line as soon as the record is decoded, one write per line,
// and keeps no table. The export goes through the safe-save path, growing in place so that
// others can read it as it grows, or to the process's standard output. The lines written
// are byte for byte the export of the finished capture.
class FollowedExportSink final : public RecordSink {
public:
    enum class Format { Csv, JsonLines, Influx };

    // With limits (which must outlive the sink), JSON Lines records tell which values are
    // outside them.
    // With a station's name, line protocol points get its tag.
    FollowedExportSink(const RenderLocale& locale, Format format, CsvColumns csvColumns = CsvColumns::Standard,
                       const LimitsTable* limits = nullptr, const std::string& station = {});

    // Opens the export and writes its header; false, with the reason in Failure(), when it
    // cannot. Without a request the export goes to standard output.
    bool Open(const std::optional<SaveRequest>& request);

    TelemetryRecord* NextRecord() override { return &record_; }
    void RecordDecoded() override;
    ExportOutcome Finish(const std::string& capturePath, const ExportContext& context) override;

    // A write failed (or the export could not be opened): no further line is written.
    bool Failed() const { return failed_; }
    const std::string& Failure() const { return failure_; }
    const std::string& Path() const { return path_; }

private:
    bool Write(const std::string& bytes);

    CsvLineRenderer csv_;
    JsonLinesRenderer json_;
    InfluxLineRenderer influx_;
    Format format_;
    std::unique_ptr<ExportTarget> target_;
    std::string path_;
    TelemetryRecord record_;  // every frame is decoded into it, as into a table's slot
    std::string line_;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace qav1
