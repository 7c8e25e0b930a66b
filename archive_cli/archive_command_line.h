#pragma once

#include "archive_reader.h"
#include "export_formats.h"
#include "network_options.h"
#include "option_values.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qav1 {

// What qav1-archive was asked to do.
struct ArchiveCommand {
    enum class Action { Import, Export, Info, Pull, Share, Copy, ShowHelp, ShowVersion };
    using Format = ExportFormat;
    Action action = Action::ShowHelp;
    std::string archive;
    std::vector<std::string> sources;   // import
    std::string copyTo;                 // copy: the archive written
    std::optional<std::string> station;  // import: --station, the station that heard the sources
    bool quiet = false;                 // --quiet: no summary lines and no notes, errors only
    std::optional<std::string> output;  // export: --output FILE; "-" is standard output
    Format format = Format::Csv;        // export: --format
    bool receptionTime = false;         // export: --reception-time
    int renderThreads = 0;              // export: --threads; 0 lets the machine decide
    ArchiveRange range;                 // export: --records, --received, --reset, --satellite-time
    NetworkOptions network;             // pull and share
    // export: --influx-url URL sends the records as points to InfluxDB instead, with
    // --influx-token-file FILE and the queue --influx-queue FILE (by default next to the
    // archive, its name ending in ".influx-queue").
    std::optional<std::string> influxUrl;
    std::optional<std::string> influxTokenFile;
    std::optional<std::string> influxQueue;
};

// Reads the arguments after the program name: the command (import, export, info, pull,
// share), the
// archive and the rest, with options anywhere as getopt_long would take them.
std::variant<ArchiveCommand, UsageError> ParseArchiveCommand(std::span<const std::string_view> arguments);

// The text of --help.
std::string ArchiveHelpText();

}  // namespace qav1
