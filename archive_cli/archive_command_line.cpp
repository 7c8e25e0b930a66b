#include "archive_command_line.h"

#include "utc_time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace qav1 {

namespace {

UsageError Usage(std::string message) { return UsageError{std::move(message)}; }

constexpr ValuedOption kOutputOption{"--output", "-o"};
constexpr ValuedOption kFormatOption{"--format", ""};
constexpr ValuedOption kThreadsOption{"--threads", ""};
constexpr ValuedOption kRecordsOption{"--records", ""};
constexpr ValuedOption kReceivedOption{"--received", ""};
constexpr ValuedOption kResetOption{"--reset", ""};
constexpr ValuedOption kSatelliteTimeOption{"--satellite-time", ""};
constexpr ValuedOption kStationOption{"--station", ""};
constexpr ValuedOption kInfluxUrlOption{"--influx-url", ""};
constexpr ValuedOption kInfluxTokenFileOption{"--influx-token-file", ""};
constexpr ValuedOption kInfluxQueueOption{"--influx-queue", ""};

template <typename Number>
std::optional<Number> WholeNumber(std::string_view text)
{
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// "A..B", "A..", "..B" or "A" (both ends A); an end left out is empty.
struct RangeText {
    std::string_view from;
    std::string_view to;
};
RangeText SplitRange(std::string_view text)
{
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) return {text, text};
    return {text.substr(0, dots), text.substr(dots + 2)};
}

std::optional<UsageError> ReadRecords(std::string_view text, ArchiveRange& range)
{
    const RangeText ends = SplitRange(text);
    const UsageError wrong = Usage("option --records needs record numbers from 1, as FIRST..LAST, FIRST.., ..LAST "
                                   "or NUMBER: " + std::string(text));
    if (ends.from.empty() && ends.to.empty()) return wrong;
    // A number beyond the largest record number SQLite can count to is no record number
    // (and must not come back round as a small one).
    for (const std::string_view end : {ends.from, ends.to}) {
        const bool digits = std::ranges::all_of(end, [](char c) { return c >= '0' && c <= '9'; });
        if (!end.empty() && digits && !WholeNumber<std::int64_t>(end)) {
            return Usage("option --records: record numbers go up to " +
                         std::to_string(std::numeric_limits<std::int64_t>::max()) + ": " + std::string(text));
        }
    }
    if (!ends.from.empty()) {
        range.firstRecord = WholeNumber<std::uint64_t>(ends.from);
        if (!range.firstRecord || *range.firstRecord == 0) return wrong;
    }
    if (!ends.to.empty()) {
        range.lastRecord = WholeNumber<std::uint64_t>(ends.to);
        if (!range.lastRecord || *range.lastRecord == 0) return wrong;
    }
    if (range.firstRecord && range.lastRecord && *range.lastRecord < *range.firstRecord) {
        return Usage("option --records: the last record comes before the first: " + std::string(text));
    }
    return std::nullopt;
}

// Reads the ends of a time range in milliseconds, each end covering what it names.
std::optional<UsageError> ReadTimes(std::string_view option, std::string_view text, std::optional<std::int64_t>& from,
                                    std::optional<std::int64_t>& to)
{
    const RangeText ends = SplitRange(text);
    const UsageError wrong = Usage("option " + std::string(option) +
                                   " needs UTC times as FROM..TO, FROM.., ..TO or one time, each written "
                                   "YYYY-MM-DD, YYYY-MM-DDTHH:MM, YYYY-MM-DDTHH:MM:SS or YYYY-MM-DDTHH:MM:SS.mmm: " +
                                   std::string(text));
    if (ends.from.empty() && ends.to.empty()) return wrong;
    // A number beyond the largest record number SQLite can count to is no record number
    // (and must not come back round as a small one).
    for (const std::string_view end : {ends.from, ends.to}) {
        if (!end.empty() && !WholeNumber<std::int64_t>(end) && WholeNumber<std::uint64_t>(end)) {
            return Usage("option --records: record numbers go up to " +
                         std::to_string(std::numeric_limits<std::int64_t>::max()) + ": " + std::string(text));
        }
    }
    if (!ends.from.empty()) {
        const auto span = ReadUserTime(ends.from);
        if (!span) return wrong;
        from = span->first;
    }
    if (!ends.to.empty()) {
        const auto span = ReadUserTime(ends.to);
        if (!span) return wrong;
        to = span->last;
    }
    if (from && to && *to < *from) {
        return Usage("option " + std::string(option) + ": the end comes before the start: " + std::string(text));
    }
    return std::nullopt;
}

// Milliseconds to the whole second they fall in.
std::int64_t SecondOf(std::int64_t milliseconds)
{
    return milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
}

struct ParseState {
    bool rangeGiven = false;
    bool exportOptionGiven = false;
    std::string firstExportOption;
    bool satelliteTimeGiven = false;
};

// Export options are refused with the other commands; the first one given is named.
void NoteExportOption(ParseState& state, std::string_view argument)
{
    if (!state.exportOptionGiven) state.firstExportOption = std::string(argument.substr(0, argument.find('=')));
    state.exportOptionGiven = true;
}

std::optional<UsageError> Finish(ArchiveCommand& command, std::vector<std::string>& operands, const ParseState& state)
{
    if (command.action == ArchiveCommand::Action::ShowHelp || command.action == ArchiveCommand::Action::ShowVersion) {
        return std::nullopt;
    }
    if (operands.empty()) return Usage("no command given (import, export, info, pull, share or copy)");
    const std::string name = operands.front();
    if (name == "import") {
        command.action = ArchiveCommand::Action::Import;
    } else if (name == "export") {
        command.action = ArchiveCommand::Action::Export;
    } else if (name == "info") {
        command.action = ArchiveCommand::Action::Info;
    } else if (name == "pull") {
        command.action = ArchiveCommand::Action::Pull;
    } else if (name == "share") {
        command.action = ArchiveCommand::Action::Share;
    } else if (name == "copy") {
        command.action = ArchiveCommand::Action::Copy;
    } else {
        return Usage("unknown command " + name + " (import, export, info, pull, share or copy)");
    }
    if (operands.size() < 2) return Usage(name + " needs an archive");
    command.archive = operands[1];
    if (command.archive == "-") return Usage("the archive is a file; \"-\" names none");
    if (command.action == ArchiveCommand::Action::Import) {
        if (operands.size() < 3) return Usage("import needs at least one source file after the archive");
        command.sources.assign(operands.begin() + 2, operands.end());
        for (const std::string& source : command.sources) {
            if (source == "-") return Usage("a source is a file: its kind is read from it before it is imported");
        }
    } else if (command.action == ArchiveCommand::Action::Copy) {
        if (operands.size() != 3) return Usage("copy takes two archives: FROM and TO");
        command.copyTo = operands[2];
        if (command.copyTo == "-") return Usage("the archive is a file; \"-\" names none");
        if (command.copyTo == command.archive) return Usage("copy needs two archives; FROM and TO are one");
    } else if (operands.size() > 2) {
        return Usage(name + " takes one archive, but " + std::to_string(operands.size() - 1) + " names were given");
    }
    if (command.action != ArchiveCommand::Action::Import && command.station) {
        return Usage("option --station is meant for import");
    }
    if (command.action != ArchiveCommand::Action::Export && state.exportOptionGiven) {
        return Usage("option " + state.firstExportOption + " is meant for export");
    }
    const bool pull = command.action == ArchiveCommand::Action::Pull;
    const bool share = command.action == ArchiveCommand::Action::Share;
    if (!pull && !share && !command.network.firstOption.empty()) {
        return Usage("option " + command.network.firstOption + " is meant for pull or share");
    }
    if (pull || share) {
        if (auto error = CheckNetworkOptions(command.network, share)) return *error;
    }
    if (state.satelliteTimeGiven && !command.range.resetCount) {
        return Usage("option --satellite-time needs --reset: the satellite's clock starts again at every reset");
    }
    return std::nullopt;
}

struct FormatName {
    std::string_view name;
    ArchiveCommand::Format format;
};
constexpr std::array kFormats{FormatName{"csv", ArchiveCommand::Format::Csv},
                              FormatName{"jsonl", ArchiveCommand::Format::JsonLines},
                              FormatName{"influx", ArchiveCommand::Format::Influx}};

}  // namespace

std::variant<ArchiveCommand, UsageError> ParseArchiveCommand(std::span<const std::string_view> arguments)
{
    ArchiveCommand command;
    command.action = ArchiveCommand::Action::Import;  // until the operands say which
    ParseState state;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    bool helpAsked = false;
    bool versionAsked = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            operands.emplace_back(argument);
            continue;
        }
        // Each valued option, once read, leaves its value here.
        auto take = [&](const ValuedOption& option) -> std::optional<std::variant<std::string_view, UsageError>> {
            return TakeValue(option, arguments, i);
        };
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            helpAsked = true;
        } else if (argument == "-v" || argument == "--version") {
            versionAsked = true;
        } else if (argument == "-q" || argument == "--quiet") {
            command.quiet = true;
        } else if (argument == "--reception-time") {
            NoteExportOption(state, argument);
            command.receptionTime = true;
        } else if (auto network = TakeNetworkOption(arguments, i, command.network)) {
            if (const auto* error = std::get_if<UsageError>(&*network)) return *error;
        } else if (auto output = take(kOutputOption)) {
            if (const auto* error = std::get_if<UsageError>(&*output)) return *error;
            if (command.output) return Usage("option --output given twice");
            NoteExportOption(state, argument);
            command.output = std::string(std::get<std::string_view>(*output));
        } else if (auto format = take(kFormatOption)) {
            if (const auto* error = std::get_if<UsageError>(&*format)) return *error;
            const std::string_view name = std::get<std::string_view>(*format);
            const auto* known = std::ranges::find(kFormats, name, &FormatName::name);
            if (known == kFormats.end()) {
                return Usage("unknown format " + std::string(name) + " (csv, jsonl or influx)");
            }
            NoteExportOption(state, argument);
            command.format = known->format;
        } else if (auto threads = take(kThreadsOption)) {
            if (const auto* error = std::get_if<UsageError>(&*threads)) return *error;
            const std::optional<int> count = RenderThreads(std::get<std::string_view>(*threads));
            if (!count) return Usage("option --threads needs a whole number from 1 to " + std::to_string(kMostRenderThreads));
            NoteExportOption(state, argument);
            command.renderThreads = *count;
        } else if (auto records = take(kRecordsOption)) {
            if (const auto* error = std::get_if<UsageError>(&*records)) return *error;
            if (auto error = ReadRecords(std::get<std::string_view>(*records), command.range)) return *error;
            NoteExportOption(state, argument);
        } else if (auto received = take(kReceivedOption)) {
            if (const auto* error = std::get_if<UsageError>(&*received)) return *error;
            if (auto error = ReadTimes("--received", std::get<std::string_view>(*received), command.range.receivedFrom,
                                       command.range.receivedTo)) {
                return *error;
            }
            NoteExportOption(state, argument);
        } else if (auto reset = take(kResetOption)) {
            if (const auto* error = std::get_if<UsageError>(&*reset)) return *error;
            command.range.resetCount = WholeNumber<std::int64_t>(std::get<std::string_view>(*reset));
            if (!command.range.resetCount) return Usage("option --reset needs a whole number, the ResetCount");
            NoteExportOption(state, argument);
        } else if (auto station = take(kStationOption)) {
            if (const auto* error = std::get_if<UsageError>(&*station)) return *error;
            if (command.station) return Usage("option --station given twice");
            const std::string_view name = std::get<std::string_view>(*station);
            if (name.empty()) return Usage("option --station needs the station's name, such as its callsign");
            command.station = std::string(name);
        } else if (auto satellite = take(kSatelliteTimeOption)) {
            if (const auto* error = std::get_if<UsageError>(&*satellite)) return *error;
            std::optional<std::int64_t> from;
            std::optional<std::int64_t> to;
            if (auto error = ReadTimes("--satellite-time", std::get<std::string_view>(*satellite), from, to)) {
                return *error;
            }
            if (from) command.range.satelliteFrom = SecondOf(*from);
            if (to) command.range.satelliteTo = SecondOf(*to);
            state.satelliteTimeGiven = true;
            NoteExportOption(state, argument);
        } else if (auto url = take(kInfluxUrlOption)) {
            if (const auto* error = std::get_if<UsageError>(&*url)) return *error;
            NoteExportOption(state, argument);
            command.influxUrl = std::string(std::get<std::string_view>(*url));
        } else if (auto tokenFile = take(kInfluxTokenFileOption)) {
            if (const auto* error = std::get_if<UsageError>(&*tokenFile)) return *error;
            NoteExportOption(state, argument);
            command.influxTokenFile = std::string(std::get<std::string_view>(*tokenFile));
        } else if (auto queue = take(kInfluxQueueOption)) {
            if (const auto* error = std::get_if<UsageError>(&*queue)) return *error;
            NoteExportOption(state, argument);
            command.influxQueue = std::string(std::get<std::string_view>(*queue));
        } else {
            return Usage("unknown option " + std::string(argument));
        }
    }
    if (!command.influxUrl && (command.influxTokenFile || command.influxQueue)) {
        return Usage(std::string(command.influxQueue ? "--influx-queue" : "--influx-token-file") +
                     " is meant for --influx-url");
    }
    if (command.influxUrl) {
        if (command.output) return Usage("--influx-url sends the points to InfluxDB instead; --output is not used with it");
        command.format = ArchiveCommand::Format::Influx;
    }
    if (helpAsked) {
        command.action = ArchiveCommand::Action::ShowHelp;
    } else if (versionAsked) {
        command.action = ArchiveCommand::Action::ShowVersion;
    }
    if (auto error = Finish(command, operands, state)) return *error;
    return command;
}

std::string ArchiveHelpText()
{
    return "Usage: qav1-archive import [--station CALLSIGN] ARCHIVE SOURCE...\n"
           "       qav1-archive export ARCHIVE [OPTIONS]\n"
           "       qav1-archive info ARCHIVE\n"
           "       qav1-archive pull ARCHIVE --norad ID [OPTIONS]\n"
           "       qav1-archive share ARCHIVE --norad ID --callsign CALL --lat DEG --lon DEG\n"
           "                    [OPTIONS]\n"
           "       qav1-archive copy FROM TO\n"
           "Keeps every pass of the QAV-1 beacon in one SQLite file or PostgreSQL\n"
           "database, each beacon once, in archive order: by ResetCount, satellite time,\n"
           "earliest reception time (none last) and first import.\n"
           "An ARCHIVE is a file, or a PostgreSQL database named by a URI\n"
           "(postgresql://HOST/DBNAME) or by libpq keywords (\"host=HOST dbname=DBNAME\");\n"
           "its password comes from ~/.pgpass, PGPASSWORD or the service file, and is\n"
           "never shown.\n"
           "\n"
           "import  adds each SOURCE in one transaction, creating the ARCHIVE if it is\n"
           "        missing: KISS captures, SatNOGS DB frame exports (lines\n"
           "        \"YYYY-MM-DD HH:MM:SS|HEX\") and SatNOGS network data files\n"
           "        (data_<observation>_<YYYY-MM-DDTHH-MM-SS>), told apart by content.\n"
           "        A source is known by its content: the same bytes again add\n"
           "        nothing, other bytes under the same name are another source.\n"
           "        Prints per source its beacons, how many were new and how many\n"
           "        were already there.\n"
           "export  writes the records as qav1-decode writes a capture's: next to the\n"
           "        archive (its name up to the first \".\", then \".csv\"), or to --output.\n"
           "info    prints the beacons, the sources, the receptions of each station,\n"
           "        and per ResetCount the first and last times and the gaps of more\n"
           "        than ten minutes.\n"
           "copy    copies the whole archive FROM into TO, a new file or an empty\n"
           "        database, either database into either: the same export after.\n" +
           NetworkHelpText() +
           "Import options:\n"
           "      --station CALLSIGN  the station that received the sources' beacons;\n"
           "                     without it no station is known\n"
           "\n"
           "Export options:\n"
           "  -o, --output FILE  write the export to FILE; \"-\" writes it to standard output\n"
           "      --format FORMAT  csv (the default), jsonl, or influx (InfluxDB line\n"
           "                     protocol, \".lp\")\n"
           "      --influx-url URL  send the records as points to InfluxDB instead, as\n"
           "                     qav1-decode --influx-url does (see its --help)\n"
           "      --influx-token-file FILE  the token for InfluxDB (default: INFLUX_TOKEN)\n"
           "      --influx-queue FILE  where points wait until InfluxDB accepts them\n"
           "      --reception-time  put each record's earliest reception time first in\n"
           "                     the CSV; JSON Lines always hold it as \"received\"\n"
           "      --records FIRST..LAST  only these record numbers of the archive order;\n"
           "                     FIRST.., ..LAST and one NUMBER also do\n"
           "      --received FROM..TO  only records first received in this time (UTC):\n"
           "                     YYYY-MM-DD, YYYY-MM-DDTHH:MM, ...:SS or ...:SS.mmm, each\n"
           "                     end taken whole (a day runs to its last millisecond)\n"
           "      --reset N      only records of ResetCount N\n"
           "      --satellite-time FROM..TO  with --reset, only records whose satellite\n"
           "                     time lies in this span, written as for --received\n"
           "      --threads N    render the export's lines on N threads (1 to 64)\n"
           "\n"
           "Options:\n"
           "  -q, --quiet        print no summary lines and no notes, only errors\n"
           "  -h, --help         show this help and exit\n"
           "  -v, --version      show the version and exit\n"
           "\n"
           "Exit status: 0 when every source was imported (or the export or information\n"
           "written, every page pulled, every reception shared), 1 when any was not, 2\n"
           "for wrong usage.\n";
}

}  // namespace qav1
