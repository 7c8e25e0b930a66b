#pragma once

// The option table both command lines read with one loop: each row names an option and
// says what it does with it, the loop finds the row of every argument as getopt_long
// would.

#include "option_values.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qav1 {

// One option of a command; Parse is what the command's reader fills in.
template <typename Parse>
struct OptionRow {
    ValuedOption names;  // "--output" and "-o", or no short name
    bool takesValue = false;
    // Reads the option into parse: its value (empty for an option without one) and the
    // argument as given. An error in plain words when the value will not do.
    std::function<std::optional<UsageError>(Parse& parse, std::string_view value, std::string_view argument)> read;
};

// A reader of options that no row has (the argument at i, stepping i over a value it
// takes): true when it took one, an error, or nothing for an option it does not know.
using OtherOptions =
    std::function<std::optional<std::variant<bool, UsageError>>(std::span<const std::string_view> arguments, std::size_t& i)>;

// Reads the arguments after the program name: "-oFILE", "-o FILE", "--output FILE" and
// "--output=FILE" alike, options anywhere, "--" ends the options, "-" and every argument
// that is no option are operands, kept in their order. The first error ends the reading;
// an option that neither the rows nor others know is an error.
template <typename Parse>
std::optional<UsageError> ReadArguments(std::span<const std::string_view> arguments,
                                        std::span<const OptionRow<Parse>> rows, Parse& parse,
                                        std::vector<std::string>& operands, const OtherOptions& others = {})
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            operands.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        bool taken = false;
        for (const OptionRow<Parse>& row : rows) {
            std::string_view value;
            if (row.takesValue) {
                const auto given = TakeValue(row.names, arguments, i);
                if (!given) continue;
                if (const auto* error = std::get_if<UsageError>(&*given)) return *error;
                value = std::get<std::string_view>(*given);
            } else if (argument != row.names.name && (row.names.shortName.empty() || argument != row.names.shortName)) {
                continue;
            }
            if (auto error = row.read(parse, value, argument)) return error;
            taken = true;
            break;
        }
        if (taken) continue;
        if (others) {
            if (auto other = others(arguments, i)) {
                if (const auto* error = std::get_if<UsageError>(&*other)) return *error;
                continue;
            }
        }
        return UsageError{"unknown option " + std::string(argument)};
    }
    return std::nullopt;
}

}  // namespace qav1
