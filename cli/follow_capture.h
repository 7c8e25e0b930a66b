#pragma once

#include "csv_export.h"
#include "decode_run.h"
#include "decode_session.h"
#include "entry_limits.h"
#include "followed_export_sink.h"
#include "render_locale.h"
#include "user_message.h"

#include <chrono>
#include <optional>
#include <string>

namespace qav1 {

struct FollowOptions {
    std::string capturePath;
    std::string outputPath;                // "-" is standard output
    std::optional<SaveRequest> exportRequest;  // where the export goes; none for standard output
    std::optional<double> idleExitSeconds;  // finish after so long without growth
    ExportFormat format = ExportFormat::Csv;
    CsvColumns csvColumns = CsvColumns::Standard;
    std::chrono::milliseconds pollInterval{200};
    // Given limits, JSON Lines records tell which values are outside them and every record
    // is counted in the tally as it comes (both must outlive the call).
    const LimitsTable* limits = nullptr;
    LimitsTally* tally = nullptr;
    // Line protocol points get this station's tag, where one is named.
    std::string station;
    // The records go to this sink instead of an export (the InfluxDB writer's), which
    // must outlive the call.
    RecordSink* sendTo = nullptr;
};

// Decodes a capture that is still being written: to its current end, then again each
// time it grows, writing the export's header first and each record's line as soon as the
// record is decoded (JSON Lines and line protocol have no header). Finishing (a request, idle time, or the
// capture cut short or replaced) reads what is left, judges a frame still open as the end
// of the file judges it, and closes. The lines written are byte for byte the export of
// the finished file.
struct FollowedCapture {
    RunResult result;
    // Why following ended before it was asked to (the capture cut short, written anew or
    // replaced), in plain words; empty when it ended on request or idle time. The export
    // then holds the records decoded up to there.
    std::string endedEarly;
};

// A capture that does not exist yet is waited for, as tail -F does: told once through
// `notify`, looked for at every poll interval until it appears, a stop request comes or
// the idle time (counted from the start) passes. A device, terminal or pipe whose writer
// goes away (a pseudo-terminal closed, a serial adapter unplugged) ends the following as
// the end of a pass: told, and no failure.
FollowedCapture FollowCapture(const FollowOptions& options, const RenderLocale& locale, FollowStop& stop,
                              const MessageSink& notify);

}  // namespace qav1
