/*
 * Parses and checks the command-line options of pull and share. A fixed table pairs each valued
 * option with a lambda that validates its text into NetworkOptions, and with flags saying which
 * command owns it. TakeNetworkOption tries the table in order on the argument at i and records the
 * first option name seen overall, for pull and for share. CheckNetworkOptions runs after all
 * arguments are read. It uses those recorded names to reject an option given to the wrong command,
 * then requires the satellite ID, the station for share, and a since no later than until.
 */
#include "network_options.h"

#include "sids_form.h"
#include "utc_time.h"

#include <QUrl>

#include <array>
#include <charconv>
#include <cmath>
#include <functional>

namespace qav1 {

namespace {

// The largest accepted NORAD ID, nine digits.
constexpr std::int64_t kLargestNoradId = 999'999'999;

// Wraps a message as a UsageError for the caller to report.
UsageError Usage(std::string message) { return UsageError{std::move(message)}; }

// Accepts only text that from_chars reads to its very end as a finite number within plus or minus
// limit. With a limit of 90, "45.5" passes, while "45.5N", "", "inf" and "91" fail. from_chars
// also refuses a leading '+'.
std::optional<double> Degrees(std::string_view text, double limit)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
        std::fabs(value) > limit) {
        return std::nullopt;
    }
    return value;
}

// Reads one option's value into the options; an error in plain words.
using Reader = std::function<std::optional<UsageError>(std::string_view value, NetworkOptions& options)>;

struct NetworkOption {
    ValuedOption option;
    bool share;  // share's, else pull's (--norad is both)
    // Set only for --norad, which either command may take. It keeps that option out of the
    // per-command first names, so it never counts as misplaced.
    bool both;
    // Stores the parsed value in the options or returns the error; a repeated option's later value
    // replaces the earlier one.
    Reader read;
};

std::optional<UsageError> ReadTime(std::string_view name, std::string_view value, std::optional<std::int64_t>& into,
                                   bool first)
{
    // ReadUserTime gives the span a written time covers. --since takes its first millisecond and
    // --until its last, so a date alone given to --until includes that whole day.
    const std::optional<UtcSpan> span = ReadUserTime(value);
    if (!span) {
        return Usage("option " + std::string(name) +
                     " needs a UTC time: YYYY-MM-DD, YYYY-MM-DDTHH:MM, ...:SS or ...:SS.mmm: " + std::string(value));
    }
    // Times before 1970 are refused, which keeps the stored milliseconds non-negative for pull's
    // unsigned bounds.
    if (span->first < 0) return Usage("option " + std::string(name) + " needs a time from 1970 on: " + std::string(value));
    into = first ? span->first : span->last;
    return std::nullopt;
}

std::optional<UsageError> ReadUrl(std::string_view name, std::string_view value, std::optional<std::string>& into)
{
    if (!IsWebAddress(value)) {
        return Usage("option " + std::string(name) + " needs an http:// or https:// address: " + std::string(value));
    }
    // The text is kept as given; only its form was checked.
    into = std::string(value);
    return std::nullopt;
}

const std::array<NetworkOption, 9>& Options()
{
    // Built once, on first use. TakeNetworkOption tries the entries in this order, and the array's
    // size must equal the number of entries.
    static const std::array<NetworkOption, 9> options{
        NetworkOption{{"--norad", ""}, false, true,
                      [](std::string_view value, NetworkOptions& o) -> std::optional<UsageError> {
                          std::int64_t id = 0;
                          const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), id);
                          // Only whole numbers from 1 to kLargestNoradId that from_chars reads to
                          // the end pass. Digits too large for int64 make from_chars report an
                          // error, and "-5" parses but fails the id < 1 test.
                          if (value.empty() || error != std::errc{} || end != value.data() + value.size() || id < 1 ||
                              id > kLargestNoradId) {
                              return Usage("option --norad needs the satellite's NORAD ID, a whole number from 1: " +
                                           std::string(value));
                          }
                          o.noradId = id;
                          return std::nullopt;
                      }},
        NetworkOption{{"--since", ""}, false, false,
                      [](std::string_view value, NetworkOptions& o) { return ReadTime("--since", value, o.since, true); }},
        NetworkOption{{"--until", ""}, false, false,
                      [](std::string_view value, NetworkOptions& o) { return ReadTime("--until", value, o.until, false); }},
        NetworkOption{{"--db-url", ""}, false, false,
                      [](std::string_view value, NetworkOptions& o) { return ReadUrl("--db-url", value, o.dbUrl); }},
        NetworkOption{{"--token-file", ""}, false, false,
                      [](std::string_view value, NetworkOptions& o) -> std::optional<UsageError> {
                          o.tokenFile = std::string(value);
                          return std::nullopt;
                      }},
        NetworkOption{{"--sids-url", ""}, true, false,
                      [](std::string_view value, NetworkOptions& o) { return ReadUrl("--sids-url", value, o.sidsUrl); }},
        NetworkOption{{"--callsign", ""}, true, false,
                      [](std::string_view value, NetworkOptions& o) -> std::optional<UsageError> {
                          // IsCallsign decides what a callsign may be; the message states its rule
                          // of 1 to 32 printable characters without blanks.
                          if (!IsCallsign(value)) {
                              return Usage("option --callsign needs 1 to 32 printable characters without blanks: " +
                                           std::string(value));
                          }
                          o.callsign = std::string(value);
                          return std::nullopt;
                      }},
        NetworkOption{{"--lat", ""}, true, false,
                      [](std::string_view value, NetworkOptions& o) -> std::optional<UsageError> {
                          // Degrees returns nullopt for bad text, which both stores the empty
                          // value and triggers the error below.
                          o.latitude = Degrees(value, 90);
                          if (!o.latitude) {
                              return Usage("option --lat needs the latitude in degrees, -90 to 90 (north positive): " +
                                           std::string(value));
                          }
                          return std::nullopt;
                      }},
        NetworkOption{{"--lon", ""}, true, false,
                      [](std::string_view value, NetworkOptions& o) -> std::optional<UsageError> {
                          o.longitude = Degrees(value, 180);
                          if (!o.longitude) {
                              return Usage("option --lon needs the longitude in degrees, -180 to 180 (east positive): " +
                                           std::string(value));
                          }
                          return std::nullopt;
                      }},
    };
    return options;
}

void NoteGiven(NetworkOptions& options, std::string_view argument, bool share, bool both)
{
    // Keeps the name before any '=', so "--since=…" is recorded as "--since". Only the first name
    // of each kind is kept.
    const std::string name(argument.substr(0, argument.find('=')));
    if (options.firstOption.empty()) options.firstOption = name;
    // --norad counts only toward firstOption, not toward either command's first option.
    if (both) return;
    std::string& first = share ? options.firstShareOption : options.firstPullOption;
    if (first.empty()) first = name;
}

}  // namespace

bool IsWebAddress(std::string_view text)
{
    // StrictMode parsing makes malformed text invalid. The scheme must be http or https, and the
    // host must not be empty.
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

std::optional<std::variant<bool, UsageError>> TakeNetworkOption(std::span<const std::string_view> arguments,
                                                                std::size_t& i, NetworkOptions& options)
{
    const std::string_view argument = arguments[i];
    // --dry-run takes no value, so it is matched before the table of valued options.
    if (argument == "--dry-run") {
        options.dryRun = true;
        NoteGiven(options, argument, true, false);
        return true;
    }
    for (const NetworkOption& known : Options()) {
        // TakeValue returns nothing when arguments[i] is not this option, so the next entry is
        // tried. Otherwise it returns either a usage error or the option's value.
        auto value = TakeValue(known.option, arguments, i);
        if (!value) continue;
        if (const auto* error = std::get_if<UsageError>(&*value)) return *error;
        // A value that TakeValue or the reader rejects is returned as an error before NoteGiven,
        // so a rejected option is never recorded as given.
        if (auto error = known.read(std::get<std::string_view>(*value), options)) return *error;
        NoteGiven(options, argument, known.share, known.both);
        return true;
    }
    // Nothing means the argument belongs to neither pull nor share, leaving it for the caller's
    // other options.
    return std::nullopt;
}

std::optional<UsageError> CheckNetworkOptions(const NetworkOptions& options, bool share)
{
    const std::string command = share ? "share" : "pull";
    // The checks run in order: a misplaced option is named first, then the NORAD ID, the station,
    // and the time order.
    if (!share && !options.firstShareOption.empty()) return Usage("option " + options.firstShareOption + " is meant for share");
    if (share && !options.firstPullOption.empty()) return Usage("option " + options.firstPullOption + " is meant for pull");
    if (!options.noradId) return Usage(command + " needs the satellite's NORAD ID: --norad ID");
    if (share && (!options.callsign || !options.latitude || !options.longitude)) {
        return Usage("share needs the station: --callsign CALL --lat DEG --lon DEG");
    }
    // Only an until strictly before since is refused. The same day given to both passes, because
    // since takes the day's first millisecond and until its last.
    if (options.since && options.until && *options.until < *options.since) {
        return Usage("option --until: the end comes before --since");
    }
    return std::nullopt;
}

std::string NetworkHelpText()
{
    // The addresses shown in parentheses are text only; the defaults actually used come from
    // kSatnogsDbUrl and kSatnogsSidsUrl.
    return "pull    adds SatNOGS DB's frames of the satellite (--norad) to the ARCHIVE,\n"
           "        page by page, each committed as it arrives; goes on from the newest\n"
           "        frame of the last whole pull unless --since says otherwise.\n"
           "share   sends every reception of this station (--callsign) that SatNOGS DB\n"
           "        has not accepted yet, by the SiDS convention, and notes each one\n"
           "        accepted in the ARCHIVE; nothing is sent unless asked for so.\n"
           "\n"
           "Pull options:\n"
           "      --norad ID     the satellite's NORAD ID (pull and share)\n"
           "      --since TIME   only frames received from TIME on (UTC, as for --received)\n"
           "      --until TIME   only frames received up to TIME\n"
           "      --db-url URL   SatNOGS DB's address (https://db.satnogs.org)\n"
           "      --token-file FILE  the API token, in a file only its owner may read;\n"
           "                     else the environment variable SATNOGS_DB_TOKEN\n"
           "\n"
           "Share options:\n"
           "      --callsign CALL  this station's callsign: its receptions are sent as it\n"
           "      --lat DEG, --lon DEG  the station's position (north and east positive)\n"
           "      --sids-url URL  where to send (https://db.satnogs.org/api/telemetry/)\n"
           "      --dry-run      print what would be sent, one line per frame; send nothing\n"
           "\n";
}

}  // namespace qav1
