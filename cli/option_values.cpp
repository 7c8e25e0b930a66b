/*
 * Splits an option's value out of the arguments in each form getopt_long accepts, and turns text
 * into a render thread count only when it is a whole number in range.
 */
#include "option_values.h"

#include <charconv>

namespace qav1 {

std::optional<std::variant<std::string_view, UsageError>> TakeValue(const ValuedOption& option,
                                                                    std::span<const std::string_view> arguments,
                                                                    std::size_t& i)
{
    const std::string_view argument = arguments[i];
    std::optional<std::string_view> attached;
    // Exact match: the value is the next argument, and i moves onto it so the caller's loop skips
    // it; as the last argument there is none to take.
    if (argument == option.name || (!option.shortName.empty() && argument == option.shortName)) {
        if (i + 1 >= arguments.size()) {
            return UsageError{"option " + std::string(argument) + " needs a value"};
        }
        return arguments[++i];
    }
    if (argument.starts_with(option.name) && argument.substr(option.name.size()).starts_with('=')) {
        attached = argument.substr(option.name.size() + 1);
    } else if (!option.shortName.empty() && argument.starts_with(option.shortName)) {
        attached = argument.substr(option.shortName.size());
    } else {
        return std::nullopt;
    }
    // An exact "-o" was taken above, so only "--output=" leaves this empty: an error, not an empty
    // value.
    if (attached->empty()) return UsageError{"option " + std::string(option.name) + " needs a value"};
    return *attached;
}

std::optional<int> RenderThreads(std::string_view text)
{
    int threads = 0;
    // from_chars must use up all the text, so "4x" and " 4" are refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
    if (error != std::errc{} || end != text.data() + text.size() || threads < 1 || threads > kMostRenderThreads) {
        return std::nullopt;
    }
    return threads;
}

}  // namespace qav1
