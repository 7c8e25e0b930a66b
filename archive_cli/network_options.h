#pragma once

#include "option_values.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qav1 {

// The options of `qav1-archive pull` and `qav1-archive share`.
struct NetworkOptions {
    std::optional<std::int64_t> noradId;     // --norad
    std::optional<std::int64_t> since;       // pull --since: ms, the first of the time given
    std::optional<std::int64_t> until;       // pull --until: ms, the last of the time given
    std::optional<std::string> dbUrl;        // pull --db-url
    std::optional<std::string> tokenFile;    // pull --token-file
    std::optional<std::string> sidsUrl;      // share --sids-url
    std::optional<std::string> callsign;     // share --callsign
    std::optional<double> latitude;          // share --lat
    std::optional<double> longitude;         // share --lon
    bool dryRun = false;                     // share --dry-run
    std::string firstPullOption;             // the first pull option given, to name it where it does not belong
    std::string firstShareOption;
    std::string firstOption;                 // the first of either
};

// Takes the option at arguments[i] (and its value) when it is one of pull's or share's:
// true when taken, an error when its value is wrong, nothing when it is another option.
std::optional<std::variant<bool, UsageError>> TakeNetworkOption(std::span<const std::string_view> arguments,
                                                                std::size_t& i, NetworkOptions& options);

// Checks the options for `pull` (share false) or `share` once all are read.
std::optional<UsageError> CheckNetworkOptions(const NetworkOptions& options, bool share);

// A URL a command may be pointed at: http or https with a host.
bool IsWebAddress(std::string_view text);

// The parts of --help about pull and share.
std::string NetworkHelpText();

}  // namespace qav1
