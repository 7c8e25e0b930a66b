#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qav1 {

// What qav1-decode was asked to do.
struct CommandLine {
    enum class Action { Decode, ShowHelp, ShowVersion };
    Action action = Action::Decode;
    std::optional<std::string> output;  // --output FILE; "-" is standard output
    // --follow: keep reading the capture as it grows, writing each record's line at once.
    bool follow = false;
    // --idle-exit SECONDS: a followed capture that has not grown for so long is finished.
    std::optional<double> idleExitSeconds;
    std::vector<std::string> captures;
};

// A command line that cannot be obeyed, in plain words.
struct UsageError {
    std::string message;
};

// Reads the arguments after the program name.
std::variant<CommandLine, UsageError> ParseCommandLine(std::span<const std::string_view> arguments);

// The text of --help.
std::string HelpText();

}  // namespace qav1
