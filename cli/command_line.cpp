/*
 * Parses the arguments of qav1-decode into a CommandLine, or the first UsageError met. A static
 * table of option rows, each with a handler, writes into a DecodeParse while ReadArguments walks
 * the arguments; the share's options go through a second reader in the same loop, and the operands
 * become the captures. Only after every argument is read do the cross-option checks run (Finish,
 * then the share's), so an option's place on the line never matters to them. The checks apply only
 * to the Decode action, and --influx-url then forces the format to influx.
 */
#include "command_line.h"

#include "serial_source.h"
#include "influx_lines.h"
#include "option_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace qav1 {

namespace {

// Wraps a message so each check can return it directly as the optional error.
UsageError Usage(std::string message) { return UsageError{std::move(message)}; }

// The most MiB a queue of points may be given: 1 TiB.
constexpr std::uint64_t kLargestQueueMiB = std::uint64_t{1} << 20;

// A number of seconds greater than 0, such as "30" or "0.5".
std::optional<double> Seconds(std::string_view text)
{
    // from_chars skips no whitespace and takes no leading "+", so " 30" and "+30" fail here.
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The end check rejects trailing text ("30s" stops at "s"); isfinite rejects "inf" and "nan",
    // which from_chars parses; "0" and "-1" fail the last test.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) || seconds <= 0) {
        return std::nullopt;
    }
    return seconds;
}

// Sending to InfluxDB takes the place of the export; its other options need it.
std::optional<UsageError> FinishInflux(const CommandLine& command, bool formatGiven)
{
    // Without --influx-url, each influx option is an error; only the first one found, in this
    // order, is reported.
    if (!command.influxUrl) {
        if (command.influxTokenFile) return Usage("--influx-token-file is meant for --influx-url");
        if (command.influxQueue) return Usage("--influx-queue is meant for --influx-url");
        if (command.influxQueueMiB) return Usage("--influx-queue-limit is meant for --influx-url");
        if (command.influxWaitSeconds) return Usage("--influx-wait is meant for --influx-url");
        return std::nullopt;
    }
    // formatGiven tells an explicit "--format csv" apart from the Csv default, which would
    // otherwise look the same; "--format influx" passes.
    if (formatGiven && command.format != CommandLine::Format::Influx) {
        return Usage("--influx-url sends line protocol points; --format can only be influx with it");
    }
    if (command.output) {
        return Usage("--influx-url sends the points to InfluxDB instead of writing an export; --output is not "
                     "used with it (--influx-queue names the file where points wait)");
    }
    // An explicit queue file settles the remaining influx rules, which concern only where a
    // default queue name could come from.
    if (command.influxQueue) return std::nullopt;
    // With --record, the queue can be named after the recording, so only a link without one is
    // refused.
    if (command.connect && !command.record) {
        return Usage("--connect with --influx-url needs --influx-queue FILE (or --record FILE, next to which "
                     "the queue is kept): points not yet accepted wait there");
    }
    // Reached only when no queue was given, so the default queue name has to come from each
    // capture's file name.
    if (std::ranges::find(command.captures, std::string(kStandardInput)) != command.captures.end()) {
        return Usage("a capture read from standard input needs --influx-queue FILE with --influx-url: there "
                     "is no file name to derive the queue's name from");
    }
    return std::nullopt;
}

// A live link reads no capture file: it needs an output, and follows no file.
std::optional<UsageError> FinishLink(const CommandLine& command)
{
    // Reports only the first capture, however many were given.
    if (!command.captures.empty()) {
        return Usage("--connect reads the TNC's stream instead of a capture, but a capture was given: " +
                     command.captures.front());
    }
    // --influx-url stands in for --output here, as the points go to InfluxDB.
    if (!command.output && !command.influxUrl) {
        return Usage("--connect writes each record as it is decoded and needs --output (\"-\" for standard output)");
    }
    if (command.follow) return Usage("--connect and --follow cannot be used together");
    if (command.limitsPath) return Usage("--limits checks captures; it is not meant for --connect");
    if (command.append && !command.record) return Usage("--append continues a recording and needs --record FILE");
    // connect is set whenever this function runs, so the dereference holds; a TCP target with
    // --baud is refused.
    if (command.baud && !command.connect->IsDevice()) return Usage("--baud is meant for --connect DEVICE");
    if (command.noStamp && !command.record) return Usage("--no-stamp is meant for --record");
    return std::nullopt;
}

// Returns the first rule broken, in the order written. Help, version and entry listing skip every
// check, so "--help --record x" is accepted.
std::optional<UsageError> Finish(const CommandLine& command, bool formatGiven)
{
    if (command.action != CommandLine::Action::Decode) return std::nullopt;
    if (auto error = FinishInflux(command, formatGiven)) return error;
    // A live link is judged by FinishLink alone; the capture-file rules below never apply to it.
    if (command.connect) return FinishLink(command);
    // From here on there is no --connect, so each option that belongs to a link is an error.
    if (command.record) return Usage("--record is meant for --connect");
    if (command.append) return Usage("--append is meant for --connect with --record");
    if (command.once) return Usage("--once is meant for --connect");
    if (command.baud) return Usage("--baud is meant for --connect DEVICE");
    if (command.noStamp) return Usage("--no-stamp is meant for --record");
    if (command.captures.empty()) return Usage("no capture file given");
    // Also catches "-o out.csv a.kss b.kss": two captures cannot share one output.
    if (command.output && command.captures.size() > 1) {
        return Usage("--output takes the export of a single capture, but " +
                     std::to_string(command.captures.size()) + " were given");
    }
    // Any operand equal to "-" counts, wherever it stands among the captures.
    const bool readsStandardInput =
        std::ranges::find(command.captures, std::string(kStandardInput)) != command.captures.end();
    if (readsStandardInput && !command.output && !command.influxUrl) {
        return Usage("a capture read from standard input needs --output: there is no file name to derive "
                     "the export's name from");
    }
    // With influx, each point is sent as it comes, so --follow needs no output then.
    if (command.follow && !command.output && !command.influxUrl) {
        return Usage("--follow writes each record as it is decoded and needs --output (\"-\" for standard output)");
    }
    if (command.follow && readsStandardInput) return Usage("--follow reads a capture file, not standard input");
    // --connect has already returned above, so --idle-exit here is valid only with --follow.
    if (command.idleExitSeconds && !command.follow) return Usage("--idle-exit is meant for --follow or --connect");
    if (command.failOnLimits && !command.limitsPath) return Usage("--fail-on-limits needs --limits FILE");
    return std::nullopt;
}


// What the option table fills in.
struct DecodeParse {
    // Filled in by the option handlers; the captures are added after the whole argument list is
    // read.
    CommandLine command;
    // Set by ReadFormat even for "csv", which FinishInflux needs.
    bool formatGiven = false;
};

using Row = OptionRow<DecodeParse>;
using Result = std::optional<UsageError>;

// An option without a value that sets a flag.
Row Flag(ValuedOption names, bool CommandLine::*flag)
{
    // The flag is set to true, and giving the option twice is not an error.
    return Row{names, false, [flag](DecodeParse& p, std::string_view, std::string_view) -> Result {
                   p.command.*flag = true;
                   return std::nullopt;
               }};
}

// An option whose value is kept as it is; given twice, an error where once says so.
Row Text(ValuedOption names, std::optional<std::string> CommandLine::*field, bool once)
{
    // With once false a repeated option is no error, and its last value wins; the name in the
    // message is the long one.
    return Row{names, true, [names, field, once](DecodeParse& p, std::string_view value, std::string_view) -> Result {
                   if (once && p.command.*field) return Usage("option " + std::string(names.name) + " given twice");
                   p.command.*field = std::string(value);
                   return std::nullopt;
               }};
}

// The second --connect is refused before parsing, so an invalid second value still reports the
// repeat.
Result ReadConnect(DecodeParse& p, std::string_view value, std::string_view)
{
    if (p.command.connect) return Usage("option --connect given twice");
    // 9600 is the default speed; a --baud given before or after replaces it in ParseCommandLine
    // once all arguments are read.
    p.command.connect = ParseLinkTarget(value, 9600);
    if (!p.command.connect) {
        return Usage("option --connect needs HOST:PORT, such as 127.0.0.1:8001 or [::1]:8001, or a "
                     "serial device's path, such as /dev/ttyUSB0");
    }
    return std::nullopt;
}

Result ReadBaud(DecodeParse& p, std::string_view text, std::string_view)
{
    std::uint32_t value = 0;
    // The whole text must be a number, and IsSerialSpeed must accept it; a repeated --baud
    // overwrites the earlier one.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !IsSerialSpeed(value)) {
        return Usage("option --baud needs a serial speed, such as 9600, 19200, 38400, 57600 or 115200");
    }
    p.command.baud = value;
    return std::nullopt;
}

Result ReadThreads(DecodeParse& p, std::string_view value, std::string_view)
{
    // RenderThreads decides the accepted form; the message states the range as 1 to
    // kMostRenderThreads.
    const std::optional<int> count = RenderThreads(value);
    if (!count) return Usage("option --threads needs a whole number from 1 to " + std::to_string(kMostRenderThreads));
    p.command.renderThreads = *count;
    return std::nullopt;
}

// The last --format given wins; an unknown name lists the known ones from FormatNamesText.
Result ReadFormat(DecodeParse& p, std::string_view name, std::string_view)
{
    const std::optional<ExportFormat> known = FormatNamed(name);
    if (!known) return Usage("unknown format " + std::string(name) + " (" + FormatNamesText() + ")");
    p.command.format = *known;
    p.formatGiven = true;
    return std::nullopt;
}

Result ReadStation(DecodeParse& p, std::string_view name, std::string_view)
{
    // IsStationName decides validity; the name is kept as given.
    if (!IsStationName(name)) {
        return Usage("option --station needs a callsign: 1 to 32 letters, digits, \"-\", \"/\", \"_\" or \".\"");
    }
    p.command.station = std::string(name);
    return std::nullopt;
}

Result ReadQueueLimit(DecodeParse& p, std::string_view text, std::string_view)
{
    // "0" and 1,048,577 are both refused, while "1024" is stored as 1024 MiB; a negative text
    // fails from_chars on an unsigned type.
    std::uint64_t mib = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), mib);
    if (failed != std::errc{} || end != text.data() + text.size() || mib == 0 || mib > kLargestQueueMiB) {
        return Usage("option --influx-queue-limit needs a whole number of MiB from 1 to " +
                     std::to_string(kLargestQueueMiB));
    }
    p.command.influxQueueMiB = mib;
    return std::nullopt;
}

// A number of seconds greater than 0 into field; else the error names the option.
Row SecondsOption(ValuedOption names, std::optional<double> CommandLine::*field)
{
    // The field is assigned before the check, so a bad value leaves it empty; the error stops
    // parsing anyway.
    return Row{names, true, [names, field](DecodeParse& p, std::string_view value, std::string_view) -> Result {
                   p.command.*field = Seconds(value);
                   if (!(p.command.*field)) {
                       return Usage("option " + std::string(names.name) + " needs a number of seconds greater than 0");
                   }
                   return std::nullopt;
               }};
}

// --help wins over --version, and either over --list-entries.
Row ActionOption(ValuedOption names, CommandLine::Action action)
{
    // Each action has a rank (help 3, version 2, listing 1, decode 0), and an option only ever
    // raises it: "--version --help" and "--help --version" both give ShowHelp.
    return Row{names, false, [action](DecodeParse& p, std::string_view, std::string_view) -> Result {
                   using Action = CommandLine::Action;
                   const auto rank = [](Action a) {
                       return a == Action::ShowHelp ? 3 : a == Action::ShowVersion ? 2 : a == Action::ListEntries ? 1 : 0;
                   };
                   if (rank(action) > rank(p.command.action)) p.command.action = action;
                   return std::nullopt;
               }};
}

const std::vector<Row>& DecodeOptions()
{
    // Built on the first call and shared by every later parse.
    static const std::vector<Row> rows{
        ActionOption({"--help", "-h"}, CommandLine::Action::ShowHelp),
        ActionOption({"--version", "-v"}, CommandLine::Action::ShowVersion),
        ActionOption({"--list-entries", ""}, CommandLine::Action::ListEntries),
        Flag({"--quiet", "-q"}, &CommandLine::quiet),
        Text({"--output", "-o"}, &CommandLine::output, true),
        Flag({"--reception-time", ""}, &CommandLine::receptionTime),
        Flag({"--follow", "-f"}, &CommandLine::follow),
        Flag({"--once", ""}, &CommandLine::once),
        Flag({"--append", ""}, &CommandLine::append),
        Row{{"--connect", ""}, true, ReadConnect},
        Row{{"--baud", ""}, true, ReadBaud},
        Flag({"--no-stamp", ""}, &CommandLine::noStamp),
        Text({"--record", ""}, &CommandLine::record, true),
        SecondsOption({"--idle-exit", ""}, &CommandLine::idleExitSeconds),
        Row{{"--threads", ""}, true, ReadThreads},
        Text({"--limits", ""}, &CommandLine::limitsPath, true),
        Flag({"--fail-on-limits", ""}, &CommandLine::failOnLimits),
        Row{{"--format", ""}, true, ReadFormat},
        Row{{"--station", ""}, true, ReadStation},
        Text({"--influx-url", ""}, &CommandLine::influxUrl, true),
        Text({"--influx-token-file", ""}, &CommandLine::influxTokenFile, false),
        Text({"--influx-queue", ""}, &CommandLine::influxQueue, false),
        Row{{"--influx-queue-limit", ""}, true, ReadQueueLimit},
        SecondsOption({"--influx-wait", ""}, &CommandLine::influxWaitSeconds),
    };
    return rows;
}

}  // namespace

std::variant<CommandLine, UsageError> ParseCommandLine(std::span<const std::string_view> arguments)
{
    // Both the option rows and the share reader write into this one object.
    DecodeParse parse;
    std::vector<std::string> operands;
    // The share's options are a table of their own, read by the same loop.
    const OtherOptions shareOptions = [&parse](std::span<const std::string_view> given, std::size_t& i) {
        return TakeShareOption(given, i, parse.command.share);
    };
    // The first error from any option or the share reader ends the parse.
    if (auto error = ReadArguments<DecodeParse>(arguments, DecodeOptions(), parse, operands, shareOptions)) return *error;
    CommandLine& command = parse.command;
    // Operands keep their order, and "-" stays among them as standard input.
    command.captures = std::move(operands);
    // Applied once all arguments are read, so "--baud 19200 --connect /dev/ttyUSB0" and the
    // reverse give the same speed.
    if (command.connect && command.baud) command.connect->baud = *command.baud;
    // Finish runs before the format is forced below, so it still sees the format that was actually
    // given.
    if (auto error = Finish(command, parse.formatGiven)) return *error;
    // Share options are checked only for decoding, and after the general rules, so those rules
    // report first.
    if (command.action == CommandLine::Action::Decode) {
        if (auto error = FinishShareOptions(command.share, command.connect.has_value(), command.station)) return *error;
    }
    // Forced after the checks: with --influx-url and no --format the format becomes Influx.
    if (command.influxUrl) command.format = CommandLine::Format::Influx;
    return command;
}

std::string HelpText()
{
    // The share's lines come from ShareHelpText and sit between --station and --influx-url.
    return "Usage: qav1-decode [OPTIONS] CAPTURE...\n"
           "   or: qav1-decode --connect HOST:PORT --output FILE [OPTIONS]\n"
           "   or: qav1-decode --connect DEVICE [--baud N] --output FILE [OPTIONS]\n"
           "Decodes the QAV-1 beacon frames of each KISS capture file and writes their\n"
           "semicolon-separated export next to the capture (its path up to the first \".\"\n"
           "of the file name, followed by \".csv\"). Prints one line per capture.\n"
           "A CAPTURE of \"-\" is read from standard input; it needs --output.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE  write the export of a single capture to FILE instead;\n"
           "                     \"-\" writes it to standard output\n"
           "      --format FORMAT  csv (the default); jsonl: one JSON object per record,\n"
           "                     locale-independent; influx: InfluxDB line protocol, one\n"
           "                     point per record; a derived name then ends in \".jsonl\"\n"
           "                     or \".lp\"\n"
           "      --reception-time\n"
           "                     start each CSV line with the UTC time the beacon was\n"
           "                     heard, from the timestamp frame written before it (as\n"
           "                     gr-satellites does) or, with --connect, the time it\n"
           "                     arrived, in a column \"Reception Time (UTC)\";\n"
           "                     empty where there is none, and a capture without any is\n"
           "                     noted. JSON Lines always hold it as \"received\"\n"
           "      --list-entries show each entry's number, JSON key, label, unit and class\n"
           "  -f, --follow       keep reading a capture that is still being written and\n"
           "                     write each record's line to the --output as soon as it\n"
           "                     is decoded; SIGINT or SIGTERM finish the capture\n"
           "      --idle-exit SECONDS\n"
           "                     with --follow, finish once the capture has not grown\n"
           "                     (or not appeared) for SECONDS; with --connect, once\n"
           "                     no byte has come\n"
           "      --connect HOST:PORT\n"
           "                     read a TNC's live KISS TCP stream (Dire Wolf: port\n"
           "                     8001) instead of a capture, writing each record's line\n"
           "                     to the --output as soon as it is decoded; reconnects\n"
           "                     when the link drops; SIGINT or SIGTERM finish it\n"
           "      --connect DEVICE\n"
           "                     the same from a TNC on a serial device (/dev/ttyUSB0,\n"
           "                     /dev/rfcomm0, Dire Wolf's -p pseudo-terminal), put\n"
           "                     into raw mode (8N1) while it is read; nothing is sent\n"
           "      --baud N       the serial device's speed (9600 unless given)\n"
           "      --record FILE  with --connect, keep every received byte in FILE, a new\n"
           "                     capture that decodes again as the link did, with a\n"
           "                     timestamp frame before each beacon frame that came\n"
           "                     without one, holding the time it arrived; a file that\n"
           "                     stands there already is refused and left as it is\n"
           "      --append       with --record, continue the capture FILE instead (after\n"
           "                     a restart): the bytes go after those it holds\n"
           "      --no-stamp     with --record, record the received bytes alone\n"
           "      --once         with --connect, end when the connection cannot be made\n"
           "                     or ends, instead of trying again\n"
           "      --station CALLSIGN\n"
           "                     the ground station that heard the beacons: line protocol\n"
           "                     points get the tag station=CALLSIGN\n" +
           ShareHelpText() +
           "      --influx-url URL\n"
           "                     send each record as a point to InfluxDB instead of\n"
           "                     writing an export: http://HOST:8086/write?db=DB (1.x) or\n"
           "                     http://HOST:8086/api/v2/write?org=ORG&bucket=BUCKET (2.x);\n"
           "                     batches of up to 5,000 points or 1 s; attempts that fail\n"
           "                     are made again, points not yet accepted wait on disk\n"
           "      --influx-token-file FILE\n"
           "                     the token for InfluxDB, in a file only its owner may read\n"
           "                     (default: the environment variable INFLUX_TOKEN)\n"
           "      --influx-queue FILE\n"
           "                     where points wait until InfluxDB accepts them; sent first\n"
           "                     by the next run (default: next to the capture or the\n"
           "                     --record file, its name ending in \".influx-queue\")\n"
           "      --influx-queue-limit MIB\n"
           "                     the most points the queue holds, in MiB (default 1024);\n"
           "                     a capture waits for room, a live link drops new points;\n"
           "                     either way they are said and counted\n"
           "      --influx-wait SECONDS\n"
           "                     at the end, wait so long for InfluxDB to take points\n"
           "                     while it takes none (default 60); the rest stay queued\n"
           "      --threads N    render the export's lines on N threads (1 to 64); by\n"
           "                     default as many as the machine has cores, up to 4;\n"
           "                     the export is the same whatever N\n"
           "      --limits FILE  check every record against the limits in FILE (CSV:\n"
           "                     entry,red_low,yellow_low,yellow_high,red_high); after each\n"
           "                     summary line, report the entries outside their limits;\n"
           "                     JSON Lines records get a \"limits\" member\n"
           "      --fail-on-limits\n"
           "                     exit with status 3 when any value is outside a red limit\n"
           "  -q, --quiet        print no summary lines, only errors\n"
           "  -h, --help         show this help and exit\n"
           "  -v, --version      show the version and exit\n"
           "\n"
           "Exit status: 0 when every capture was decoded and exported, 1 when any was\n"
           "not (or the summary could not be written), 2 for wrong usage or a limits\n"
           "file that cannot be used, 3 with --fail-on-limits when a value was red (and\n"
           "nothing else failed).\n";
}

}  // namespace qav1
