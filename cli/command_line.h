#pragma once

#include "export_formats.h"
#include "link_address.h"
#include "option_values.h"
#include "share_options.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qav1 {

// The capture name that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

// What qav1-decode was asked to do.
struct CommandLine {
    enum class Action { Decode, ShowHelp, ShowVersion, ListEntries };
    using Format = ExportFormat;
    Action action = Action::Decode;
    Format format = Format::Csv;
    bool quiet = false;                 // --quiet: no summary lines, errors only
    std::optional<std::string> output;  // --output FILE; "-" is standard output
    // --follow: keep reading the capture as it grows, writing each record's line at once.
    bool follow = false;
    // --idle-exit SECONDS: a followed capture that has not grown, or a live link that has
    // brought no byte, for so long is finished.
    std::optional<double> idleExitSeconds;
    // --connect HOST:PORT or --connect DEVICE: read a TNC's live KISS stream (TCP, or a
    // serial device at --baud N, 9600 unless given) instead of a capture.
    std::optional<LinkAddress> connect;
    std::optional<std::uint32_t> baud;  // --baud N
    std::optional<std::string> record;  // --record FILE: every received byte, into FILE
    bool append = false;                // --append: continue the recording FILE, a capture
    bool noStamp = false;               // --no-stamp: the recording holds the received bytes alone
    bool once = false;                  // --once: one connection, no retries
    // --reception-time: the CSV export gets the reception time as its first column, and a
    // capture without any reception time is noted.
    bool receptionTime = false;
    // --threads N: how many threads render the export's lines; 0 lets the machine decide.
    int renderThreads = 0;
    // --limits FILE: check every record against the limits file.
    std::optional<std::string> limitsPath;
    // --fail-on-limits: a red value makes the exit status 3.
    bool failOnLimits = false;
    // --station CALLSIGN: the ground station that heard the beacons (a line protocol tag).
    std::optional<std::string> station;
    // --influx-url URL: send each record as a point to InfluxDB instead of writing an
    // export; --influx-token-file FILE (or the environment's INFLUX_TOKEN) holds its token;
    // points not yet accepted wait in --influx-queue FILE (by default next to the capture,
    // its name ending in ".influx-queue"), of at most --influx-queue-limit MiB.
    std::optional<std::string> influxUrl;
    std::optional<std::string> influxTokenFile;
    std::optional<std::string> influxQueue;
    std::optional<std::uint64_t> influxQueueMiB;
    // --influx-wait SECONDS: how long the end of a run waits for InfluxDB to take its
    // points while it takes none (the rest stay in the queue).
    std::optional<double> influxWaitSeconds;
    // --share and its options: the beacons of a live link are sent to SatNOGS DB.
    ShareOptions share;
    std::vector<std::string> captures;  // "-" is standard input
};

// Reads the arguments after the program name, as getopt_long would: "-oFILE", "-o FILE",
// "--output FILE" and "--output=FILE" alike, "--" ends the options, "-" is an operand.
std::variant<CommandLine, UsageError> ParseCommandLine(std::span<const std::string_view> arguments);

// The text of --help.
std::string HelpText();

}  // namespace qav1
