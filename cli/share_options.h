#pragma once

#include "option_values.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qav1 {

// --share and the options that say where and as whom: each beacon of a live link is sent
// to SatNOGS DB as it is received. Nothing is sent without --share.
struct ShareOptions {
    bool share = false;                   // --share
    std::optional<std::string> sidsUrl;   // --sids-url URL (SatNOGS DB's telemetry endpoint)
    std::optional<std::string> callsign;  // --callsign CALL (else --station)
    std::optional<double> latitude;       // --lat DEG, north positive
    std::optional<double> longitude;      // --lon DEG, east positive
    std::optional<std::int64_t> noradId;  // --norad ID
    // --share-wait SECONDS: how long the end of the link waits for the server to take the
    // beacons still waiting while it takes none.
    std::optional<double> waitSeconds;
    std::string firstOption;              // the first of these given, to name it where it does not belong
};

// Takes the option at arguments[i] (and its value) when it is one of the share's: true when
// taken, an error when its value is wrong, nothing when it is another option.
std::optional<std::variant<bool, UsageError>> TakeShareOption(std::span<const std::string_view> arguments,
                                                              std::size_t& i, ShareOptions& options);

// Checks the share's options once all are read: --share needs --connect, the satellite and
// the station; its other options need --share. The callsign is --station's unless given.
std::optional<UsageError> FinishShareOptions(ShareOptions& options, bool connect,
                                             const std::optional<std::string>& station);

// The part of --help about sharing.
std::string ShareHelpText();

}  // namespace qav1
