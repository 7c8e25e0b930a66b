#pragma once

#include "csv_export.h"
#include "decode_run.h"
#include "followed_export_sink.h"
#include "interrupt_requests.h"
#include "live_link.h"
#include "render_locale.h"
#include "safe_save.h"
#include "share_sender.h"

#include <functional>
#include <optional>
#include <string>

namespace qav1 {

struct ConnectOptions {
    LinkAddress address;
    ExportFormat format = ExportFormat::Csv;
    CsvColumns csvColumns = CsvColumns::Standard;
    std::optional<SaveRequest> exportRequest;  // where the export goes; none for standard output
    std::string outputPath;                    // as the user gave it; "-" is standard output
    std::optional<std::string> recordPath;     // --record FILE
    bool appendRecording = false;              // --append: the recording continues FILE
    std::optional<double> idleExitSeconds;     // finish once no byte has come for so long
    bool once = false;
    bool stampRecording = true;  // false: --no-stamp
    std::string station;            // line protocol points get its tag, where one is named
    RecordSink* sendTo = nullptr;   // the records go here instead of an export (InfluxDB)
    ShareSender* share = nullptr;   // --share: each beacon is offered here as well
};

// How a live link ended.
struct ConnectResult {
    // False when the recording or the export was refused or could not be opened: nothing
    // was connected to, and no file was changed (a recording made for the run and left
    // empty is removed again).
    bool started = true;
    LinkTotals totals;
    bool neverConnected = false;  // --once, and the connection could not be made
    bool refused = false;         // the address can never be a link (a file for a device)
    ExportOutcome exportOutcome;
    std::optional<std::string> recordingPath;  // when recorded
    std::string recordingFailure;              // empty when the recording is complete
    std::uint64_t bytesRecorded = 0;           // that went into the file in this run
    bool recordingAppended = false;            // --append: after the bytes it held
};

// qav1-decode --connect: reads a TNC's live KISS TCP stream through a LiveLink into a
// followed export (each record's line written as soon as it is decoded), recording every
// received byte first when asked, until a signal, the idle time, a failed write or, with
// --once, the end of the one connection. Changes of the link go to `note` as they happen,
// the link's plain-word notes (no KISS frame) to `say`.
ConnectResult ConnectToTnc(const ConnectOptions& options, const RenderLocale& locale, InterruptRequests& requests,
                           const std::function<void(const LinkEvent&)>& note,
                           const std::function<void(const std::string&)>& say = {});

// The summary line of a live link: bytes, frames, beacons, reconnections, frames cut off,
// and where the export and the recording went.
std::string ConnectSummary(const LinkAddress& address, const ConnectResult& result);

// The address as a line of text shows it: a host name with control characters quoted as
// file names are (QuotedName), so that it can neither break the line nor drive the
// terminal.
LinkAddress ShownAddress(const LinkAddress& address);

}  // namespace qav1
