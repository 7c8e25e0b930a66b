#include "command_line.h"

#include <charconv>
#include <cmath>

namespace qav1 {

namespace {

UsageError Usage(std::string message) { return UsageError{std::move(message)}; }

// The value of an option given as "--name VALUE" or "--name=VALUE"; empty when missing.
std::optional<std::string_view> OptionValue(std::span<const std::string_view> arguments, std::size_t& i,
                                            std::string_view name)
{
    const std::string_view argument = arguments[i];
    if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
        return argument.substr(name.size() + 1);
    }
    if (i + 1 < arguments.size()) return arguments[++i];
    return std::nullopt;
}

std::optional<double> Seconds(std::string_view text)
{
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) || seconds <= 0) {
        return std::nullopt;
    }
    return seconds;
}

}  // namespace

std::variant<CommandLine, UsageError> ParseCommandLine(std::span<const std::string_view> arguments)
{
    CommandLine command;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            command.captures.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            command.action = CommandLine::Action::ShowHelp;
        } else if (argument == "-v" || argument == "--version") {
            if (command.action != CommandLine::Action::ShowHelp) command.action = CommandLine::Action::ShowVersion;
        } else if (argument == "-o" || argument == "--output" || argument.starts_with("--output=")) {
            std::string_view file;
            if (argument.starts_with("--output=")) {
                file = argument.substr(std::string_view("--output=").size());
            } else if (i + 1 < arguments.size()) {
                file = arguments[++i];
            } else {
                return Usage("option " + std::string(argument) + " needs a file name");
            }
            if (file.empty()) return Usage("option --output needs a file name");
            if (command.output) return Usage("option --output given twice");
            command.output = std::string(file);
        } else if (argument == "-f" || argument == "--follow") {
            command.follow = true;
        } else if (argument == "--idle-exit" || argument.starts_with("--idle-exit=")) {
            const auto value = OptionValue(arguments, i, "--idle-exit");
            const auto seconds = value ? Seconds(*value) : std::nullopt;
            if (!seconds) return Usage("option --idle-exit needs a number of seconds greater than 0");
            command.idleExitSeconds = seconds;
        } else {
            return Usage("unknown option " + std::string(argument));
        }
    }
    if (command.action != CommandLine::Action::Decode) return command;
    if (command.captures.empty()) return Usage("no capture file given");
    if (command.output && command.captures.size() > 1) {
        return Usage("--output takes the export of a single capture, but " +
                     std::to_string(command.captures.size()) + " were given");
    }
    if (command.follow && !command.output) {
        return Usage("--follow writes each record as it is decoded and needs --output (\"-\" for standard output)");
    }
    if (command.idleExitSeconds && !command.follow) return Usage("--idle-exit is meant for --follow");
    return command;
}

std::string HelpText()
{
    return "Usage: qav1-decode [OPTIONS] CAPTURE...\n"
           "Decodes the QAV-1 beacon frames of each KISS capture file and writes their\n"
           "semicolon-separated export next to the capture (its path up to the first \".\"\n"
           "of the file name, followed by \".csv\"). Prints one line per capture.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE  write the export of a single capture to FILE instead;\n"
           "                     \"-\" writes it to standard output\n"
           "  -f, --follow       keep reading a capture that is still being written and\n"
           "                     write each record's line to the --output as soon as it\n"
           "                     is decoded; SIGINT or SIGTERM finish the capture\n"
           "      --idle-exit SECONDS\n"
           "                     with --follow, finish once the capture has not grown\n"
           "                     for SECONDS\n"
           "  -h, --help         show this help and exit\n"
           "  -v, --version      show the version and exit\n"
           "\n"
           "Exit status: 0 when every capture was decoded and exported, 1 when any was\n"
           "not, 2 for wrong usage.\n";
}

}  // namespace qav1
