/*
 * Reads the share's valued options through a table of name and checking reader, and checks them
 * together at the end. TakeShareOption tries --share, then each row through TakeValue, returning
 * the same true, error or nothing as the option table's reader of other options. Each value is
 * checked as it is read, and the first option taken is kept so FinishShareOptions can name it when
 * --share is absent. FinishShareOptions runs once all arguments are read.
 */
#include "share_options.h"

#include "sids_form.h"

#include <QUrl>

#include <array>
#include <charconv>
#include <cmath>

namespace qav1 {

namespace {

constexpr std::int64_t kLargestNoradId = 999'999'999;

UsageError Usage(std::string message) { return UsageError{std::move(message)}; }

// Parses the whole text as one number: "12" passes, "12a", "", " 12" and "+12" do not.
template <typename Number>
std::optional<Number> Whole(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> Degrees(std::string_view text, double limit)
{
    const auto value = Whole<double>(text);
    // from_chars reads "inf" and "nan" as doubles, so isfinite is needed besides the limit; the
    // limit itself passes: 90 is taken, 90.5 is not.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > limit) return std::nullopt;
    return value;
}

using Reader = std::optional<UsageError> (*)(std::string_view value, ShareOptions& options);

struct ShareOption {
    ValuedOption option;
    Reader read;
};

constexpr std::array kShareOptions{
    ShareOption{{"--sids-url", ""},
                [](std::string_view value, ShareOptions& o) -> std::optional<UsageError> {
                    const QUrl url(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())), QUrl::StrictMode);
                    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
                        return Usage("option --sids-url needs an http:// or https:// address: " + std::string(value));
                    }
                    o.sidsUrl = std::string(value);
                    return std::nullopt;
                }},
    ShareOption{{"--callsign", ""},
                [](std::string_view value, ShareOptions& o) -> std::optional<UsageError> {
                    if (!IsCallsign(value)) {
                        return Usage("option --callsign needs 1 to 32 printable characters without blanks: " +
                                     std::string(value));
                    }
                    o.callsign = std::string(value);
                    return std::nullopt;
                }},
    ShareOption{{"--lat", ""},
                [](std::string_view value, ShareOptions& o) -> std::optional<UsageError> {
                    // The result is stored before it is checked, so a refused value leaves
                    // latitude empty.
                    o.latitude = Degrees(value, 90);
                    if (o.latitude) return std::nullopt;
                    return Usage("option --lat needs the latitude in degrees, -90 to 90 (north positive): " +
                                 std::string(value));
                }},
    ShareOption{{"--lon", ""},
                [](std::string_view value, ShareOptions& o) -> std::optional<UsageError> {
                    o.longitude = Degrees(value, 180);
                    if (o.longitude) return std::nullopt;
                    return Usage("option --lon needs the longitude in degrees, -180 to 180 (east positive): " +
                                 std::string(value));
                }},
    ShareOption{{"--norad", ""},
                [](std::string_view value, ShareOptions& o) -> std::optional<UsageError> {
                    o.noradId = Whole<std::int64_t>(value);
                    // Taken from 1 to kLargestNoradId; from_chars already refused anything outside
                    // int64.
                    if (o.noradId && *o.noradId >= 1 && *o.noradId <= kLargestNoradId) return std::nullopt;
                    return Usage("option --norad needs the satellite's NORAD ID, a whole number from 1: " +
                                 std::string(value));
                }},
    ShareOption{{"--share-wait", ""},
                [](std::string_view value, ShareOptions& o) -> std::optional<UsageError> {
                    o.waitSeconds = Whole<double>(value);
                    // Finite and above zero: "0", "-1" and "inf" are refused, "0.5" is taken.
                    if (o.waitSeconds && std::isfinite(*o.waitSeconds) && *o.waitSeconds > 0) return std::nullopt;
                    return Usage("option --share-wait needs a number of seconds greater than 0: " + std::string(value));
                }},
};

}  // namespace

std::optional<std::variant<bool, UsageError>> TakeShareOption(std::span<const std::string_view> arguments,
                                                              std::size_t& i, ShareOptions& options)
{
    const std::string_view argument = arguments[i];
    // --share takes no value and is not recorded as firstOption, so FinishShareOptions only ever
    // names an option meant for it.
    if (argument == "--share") {
        options.share = true;
        return true;
    }
    for (const ShareOption& known : kShareOptions) {
        // Nothing from TakeValue means the argument is not this row's option, so the next row is
        // tried; a missing or empty value is an error at once.
        auto value = TakeValue(known.option, arguments, i);
        if (!value) continue;
        if (const auto* error = std::get_if<UsageError>(&*value)) return *error;
        if (auto error = known.read(std::get<std::string_view>(*value), options)) return *error;
        if (options.firstOption.empty()) options.firstOption = std::string(known.option.name);
        return true;
    }
    // Nothing lets the caller try its other options or report the argument as unknown.
    return std::nullopt;
}

std::optional<UsageError> FinishShareOptions(ShareOptions& options, bool connect,
                                             const std::optional<std::string>& station)
{
    if (!options.share) {
        if (!options.firstOption.empty()) return Usage("option " + options.firstOption + " is meant for --share");
        return std::nullopt;
    }
    // The checks run in this order and only the first problem is reported: --share --connect with
    // no --norad names the NORAD ID even when the station is missing too.
    if (!connect) return Usage("--share sends the beacons of a live link and needs --connect");
    // --station stands in for the callsign only when it passes IsCallsign; otherwise the callsign
    // stays empty and the station error follows.
    if (!options.callsign && station && IsCallsign(*station)) options.callsign = station;
    if (!options.noradId) return Usage("--share needs the satellite's NORAD ID: --norad ID");
    if (!options.callsign || !options.latitude || !options.longitude) {
        return Usage("--share needs the station: --callsign CALL (or --station) --lat DEG --lon DEG");
    }
    return std::nullopt;
}

std::string ShareHelpText()
{
    return "      --share        with --connect, send each beacon to SatNOGS DB as it is\n"
           "                     received (the SiDS convention), with its reception time;\n"
           "                     tried again while the server is down; nothing is sent\n"
           "                     without --share\n"
           "      --norad ID     the satellite's NORAD ID, for --share\n"
           "      --callsign CALL  the station's callsign, for --share (default --station)\n"
           "      --lat DEG, --lon DEG  the station's position (north and east positive)\n"
           "      --sids-url URL  where to send (https://db.satnogs.org/api/telemetry/)\n"
           "      --share-wait SECONDS\n"
           "                     at the end, wait so long for the server to take the\n"
           "                     beacons still waiting while it takes none (default 30)\n";
}

}  // namespace qav1
