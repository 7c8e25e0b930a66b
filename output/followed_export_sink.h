#pragma once

#include "export_formats.h"
#include "export_target.h"
#include "format_renderer.h"
#include "record_sink.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qav1 {

// The sink of a followed capture or a live link: writes the export's header at once (CSV;
// JSON Lines and line protocol have none) and each record's line as soon as the record is decoded, one write per line,
// and keeps no table. The export goes through the safe-save path, growing in place so that
// others can read it as it grows, or to the process's standard output. The lines written
// are byte for byte the export of the finished capture.
class FollowedExportSink final : public RecordSink {
public:
    // The lines of the format, rendered as the settings say (the render threads aside).
    FollowedExportSink(ExportFormat format, const ExportSettings& settings);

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
    bool Write(std::string_view bytes);

    std::unique_ptr<FormatRenderer> renderer_;
    std::unique_ptr<ExportTarget> target_;
    std::string path_;
    TelemetryRecord record_;  // every frame is decoded into it, as into a table's slot
    LineBlock line_;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace qav1
