#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qav1 {

// A command line that cannot be obeyed, in plain words.
struct UsageError {
    std::string message;
};

// An option that takes a value, split from the argument (or the next one) that holds it.
struct ValuedOption {
    std::string_view name;       // "--output"
    std::string_view shortName;  // "-o", or empty
};

// Reads the value of option at arguments[i], as getopt_long would: attached ("-oFILE",
// "--output=FILE") or the next argument, which i then steps over. Nothing when this
// argument is another option.
std::optional<std::variant<std::string_view, UsageError>> TakeValue(const ValuedOption& option,
                                                                    std::span<const std::string_view> arguments,
                                                                    std::size_t& i);

// A whole number of render threads from 1 to kMostRenderThreads.
inline constexpr int kMostRenderThreads = 64;
std::optional<int> RenderThreads(std::string_view text);

}  // namespace qav1
