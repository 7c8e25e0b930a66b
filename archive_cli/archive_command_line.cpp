/*
 * Parses the qav1-archive command line into an ArchiveCommand or a UsageError. ReadArguments walks
 * the arguments against the static option table, and each row's handler fills an ArchiveParse;
 * options the table lacks are offered to TakeNetworkOption, and everything else collects as
 * operands. ParseArchiveCommand then settles the InfluxDB options and help or version. Finish
 * reads the command name and archives from the operands and refuses options that do not belong to
 * that command. Export options are noted in ParseState so the first one given with another command
 * can be named in the error.
 */
#include "archive_command_line.h"

#include "option_table.h"
#include "utc_time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace qav1 {

namespace {

// Builds the error value that every check below returns, keeping those returns short.
UsageError Usage(std::string message) { return UsageError{std::move(message)}; }

template <typename Number>
std::optional<Number> WholeNumber(std::string_view text)
{
    // from_chars must consume the whole text, so "12x" and "" are refused, as are a leading "+" or
    // a blank. An unsigned Number also refuses "-", and a value that does not fit the type fails
    // with result_out_of_range.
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
    // Only the first ".." splits. "3..7" gives 3 and 7, "3.." gives 3 and empty, "..7" gives empty
    // and 7, "3" gives 3 at both ends, and ".." gives two empty ends.
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) return {text, text};
    return {text.substr(0, dots), text.substr(dots + 2)};
}

std::optional<UsageError> ReadRecords(std::string_view text, ArchiveRange& range)
{
    const RangeText ends = SplitRange(text);
    const UsageError wrong = Usage("option --records needs record numbers from 1, as FIRST..LAST, FIRST.., ..LAST "
                                   "or NUMBER: " + std::string(text));
    // Both ends empty covers "" and "..", which name no records at all.
    if (ends.from.empty() && ends.to.empty()) return wrong;
    // A number beyond the largest record number SQLite can count to is no record number
    // (and must not come back round as a small one).
    for (const std::string_view end : {ends.from, ends.to}) {
        // Only ends made wholly of digits get the size message. "9223372036854775808" fits an
        // unsigned 64-bit number but not a signed one, so it is refused here. Ends with other
        // characters fall through to the general message below.
        const bool digits = std::ranges::all_of(end, [](char c) { return c >= '0' && c <= '9'; });
        if (!end.empty() && digits && !WholeNumber<std::int64_t>(end)) {
            return Usage("option --records: record numbers go up to " +
                         std::to_string(std::numeric_limits<std::int64_t>::max()) + ": " + std::string(text));
        }
    }
    if (!ends.from.empty()) {
        // The end is read as unsigned, so "-1" is refused. Record numbers start at 1, so 0 is
        // refused too.
        range.firstRecord = WholeNumber<std::uint64_t>(ends.from);
        if (!range.firstRecord || *range.firstRecord == 0) return wrong;
    }
    if (!ends.to.empty()) {
        range.lastRecord = WholeNumber<std::uint64_t>(ends.to);
        if (!range.lastRecord || *range.lastRecord == 0) return wrong;
    }
    // The order is checked only when both ends are given: "7..3" is refused, while a single "3"
    // gives equal ends.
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
    // The start takes a span's first millisecond and the end takes its last. So
    // "2023-05-03..2023-05-04" runs from midnight on the 3rd through the last millisecond of the
    // 4th, and a single "2023-05-03" covers that whole day.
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
    // Rounds toward negative infinity, unlike plain integer division: 1500 gives 1, -1 gives -1,
    // -1000 gives -1 and -1001 gives -2.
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
    // Only the name before any "=" is kept, so "--format=csv" is remembered as "--format". Only
    // the first export option is named; later ones just keep the flag set.
    if (!state.exportOptionGiven) state.firstExportOption = std::string(argument.substr(0, argument.find('=')));
    state.exportOptionGiven = true;
}

std::optional<UsageError> Finish(ArchiveCommand& command, std::vector<std::string>& operands, const ParseState& state)
{
    // Help and version need no command name or archive, so the operand checks are skipped.
    if (command.action == ArchiveCommand::Action::ShowHelp || command.action == ArchiveCommand::Action::ShowVersion) {
        return std::nullopt;
    }
    if (operands.empty()) return Usage("no command given (import, export, info, pull, share or copy)");
    // The first operand names the command and the second the archive; import and copy take more
    // operands after that.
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
        // Every operand after the archive is a source, in the order given.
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
    // A non-empty firstOption means some network option was given, and that option is the one
    // named in the error.
    if (!pull && !share && !command.network.firstOption.empty()) {
        return Usage("option " + command.network.firstOption + " is meant for pull or share");
    }
    if (pull || share) {
        // CheckNetworkOptions is told whether the command is share, so it can check share's
        // requirements apart from pull's.
        if (auto error = CheckNetworkOptions(command.network, share)) return *error;
    }
    // Satellite times only make sense within one ResetCount, because the satellite's clock
    // restarts at every reset.
    if (state.satelliteTimeGiven && !command.range.resetCount) {
        return Usage("option --satellite-time needs --reset: the satellite's clock starts again at every reset");
    }
    return std::nullopt;
}

// What the option table fills in.
struct ArchiveParse {
    ArchiveCommand command;
    ParseState state;
    bool helpAsked = false;
    bool versionAsked = false;
};

using Row = OptionRow<ArchiveParse>;
using Result = std::optional<UsageError>;

// An export option whose value is kept as it is.
Row ExportText(ValuedOption names, std::optional<std::string> ArchiveCommand::*field)
{
    // The pointer to member lets one builder serve all three InfluxDB text options. Giving the
    // same option twice replaces the earlier value.
    return Row{names, true, [field](ArchiveParse& p, std::string_view value, std::string_view argument) -> Result {
                   NoteExportOption(p.state, argument);
                   p.command.*field = std::string(value);
                   return std::nullopt;
               }};
}

Result ReadOutput(ArchiveParse& p, std::string_view value, std::string_view argument)
{
    // Giving --output twice is an error, not a silent replacement.
    if (p.command.output) return Usage("option --output given twice");
    NoteExportOption(p.state, argument);
    p.command.output = std::string(value);
    return std::nullopt;
}

Result ReadFormat(ArchiveParse& p, std::string_view name, std::string_view argument)
{
    // The name is checked before the option is noted, so an unknown format reports itself rather
    // than a misplaced export option.
    const std::optional<ExportFormat> known = FormatNamed(name);
    if (!known) return Usage("unknown format " + std::string(name) + " (" + FormatNamesText() + ")");
    NoteExportOption(p.state, argument);
    p.command.format = *known;
    return std::nullopt;
}

Result ReadThreads(ArchiveParse& p, std::string_view value, std::string_view argument)
{
    const std::optional<int> count = RenderThreads(value);
    if (!count) return Usage("option --threads needs a whole number from 1 to " + std::to_string(kMostRenderThreads));
    NoteExportOption(p.state, argument);
    p.command.renderThreads = *count;
    return std::nullopt;
}

Result ReadRecordsOption(ArchiveParse& p, std::string_view value, std::string_view argument)
{
    // ReadRecords writes its ends straight into the command's range, and on an error the caller
    // returns that error.
    if (auto error = ReadRecords(value, p.command.range)) return error;
    NoteExportOption(p.state, argument);
    return std::nullopt;
}

Result ReadReceived(ArchiveParse& p, std::string_view value, std::string_view argument)
{
    if (auto error = ReadTimes("--received", value, p.command.range.receivedFrom, p.command.range.receivedTo)) {
        return error;
    }
    NoteExportOption(p.state, argument);
    return std::nullopt;
}

Result ReadReset(ArchiveParse& p, std::string_view value, std::string_view argument)
{
    // The result is stored before it is checked: a value that is not a whole number leaves
    // resetCount empty, and the usage error is returned.
    p.command.range.resetCount = WholeNumber<std::int64_t>(value);
    if (!p.command.range.resetCount) return Usage("option --reset needs a whole number, the ResetCount");
    NoteExportOption(p.state, argument);
    return std::nullopt;
}

Result ReadStation(ArchiveParse& p, std::string_view name, std::string_view)
{
    // --station is not an export option, so it is not noted; Finish limits it to import.
    if (p.command.station) return Usage("option --station given twice");
    if (name.empty()) return Usage("option --station needs the station's name, such as its callsign");
    p.command.station = std::string(name);
    return std::nullopt;
}

Result ReadSatelliteTime(ArchiveParse& p, std::string_view value, std::string_view argument)
{
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    if (auto error = ReadTimes("--satellite-time", value, from, to)) return error;
    // Each end is cut to its whole second. For example, "..2023-05-03T07:38" gives an end at the
    // minute's last millisecond, which becomes the second 07:38:59.
    if (from) p.command.range.satelliteFrom = SecondOf(*from);
    if (to) p.command.range.satelliteTo = SecondOf(*to);
    p.state.satelliteTimeGiven = true;
    NoteExportOption(p.state, argument);
    return std::nullopt;
}

const std::vector<Row>& ArchiveOptions()
{
    // Static, so the table is built once on first use and shared by every parse. In each row, the
    // flag after the names is false only for options whose handlers ignore the value.
    static const std::vector<Row> rows{
        Row{{"--help", "-h"}, false, [](ArchiveParse& p, std::string_view, std::string_view) -> Result {
                p.helpAsked = true;
                return std::nullopt;
            }},
        Row{{"--version", "-v"}, false, [](ArchiveParse& p, std::string_view, std::string_view) -> Result {
                p.versionAsked = true;
                return std::nullopt;
            }},
        Row{{"--quiet", "-q"}, false, [](ArchiveParse& p, std::string_view, std::string_view) -> Result {
                p.command.quiet = true;
                return std::nullopt;
            }},
        Row{{"--reception-time", ""}, false, [](ArchiveParse& p, std::string_view, std::string_view argument) -> Result {
                NoteExportOption(p.state, argument);
                p.command.receptionTime = true;
                return std::nullopt;
            }},
        Row{{"--output", "-o"}, true, ReadOutput},
        Row{{"--format", ""}, true, ReadFormat},
        Row{{"--threads", ""}, true, ReadThreads},
        Row{{"--records", ""}, true, ReadRecordsOption},
        Row{{"--received", ""}, true, ReadReceived},
        Row{{"--reset", ""}, true, ReadReset},
        Row{{"--station", ""}, true, ReadStation},
        Row{{"--satellite-time", ""}, true, ReadSatelliteTime},
        ExportText({"--influx-url", ""}, &ArchiveCommand::influxUrl),
        ExportText({"--influx-token-file", ""}, &ArchiveCommand::influxTokenFile),
        ExportText({"--influx-queue", ""}, &ArchiveCommand::influxQueue),
    };
    return rows;
}

}  // namespace

std::variant<ArchiveCommand, UsageError> ParseArchiveCommand(std::span<const std::string_view> arguments)
{
    ArchiveParse parse;
    // This placeholder is replaced by Finish once it reads the command name from the operands.
    parse.command.action = ArchiveCommand::Action::Import;  // until the operands say which
    std::vector<std::string> operands;
    // Arguments the table does not hold are offered to TakeNetworkOption, which may take them into
    // command.network.
    const OtherOptions network = [&parse](std::span<const std::string_view> all, std::size_t& i) {
        return TakeNetworkOption(all, i, parse.command.network);
    };
    if (auto error = ReadArguments<ArchiveParse>(arguments, ArchiveOptions(), parse, operands, network)) return *error;
    ArchiveCommand& command = parse.command;
    const ParseState& state = parse.state;
    const bool helpAsked = parse.helpAsked;
    const bool versionAsked = parse.versionAsked;
    // The token file and queue settings have no use without a URL to send to.
    if (!command.influxUrl && (command.influxTokenFile || command.influxQueue)) {
        return Usage(std::string(command.influxQueue ? "--influx-queue" : "--influx-token-file") +
                     " is meant for --influx-url");
    }
    if (command.influxUrl) {
        // Sending to InfluxDB writes no output file, and the format is set to Influx whatever
        // --format said.
        if (command.output) return Usage("--influx-url sends the points to InfluxDB instead; --output is not used with it");
        command.format = ArchiveCommand::Format::Influx;
    }
    // Help wins over version. Both are applied after every argument is read, so a usage error in
    // the options or in the InfluxDB checks is still reported even with --help.
    if (helpAsked) {
        command.action = ArchiveCommand::Action::ShowHelp;
    } else if (versionAsked) {
        command.action = ArchiveCommand::Action::ShowVersion;
    }
    if (auto error = Finish(command, operands, state)) return *error;
    return command;
}

// The help text is joined to NetworkHelpText through std::string's operator+, which lets a string
// literal be added to a std::string.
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
