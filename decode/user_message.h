#pragma once

#include <functional>
#include <string>

namespace qav1 {

// A message the decoding core wants the user to see. The core never shows or prints
// anything itself: the program wires the sink to a modal message box, tests capture it.
struct UserMessage {
    enum class Icon { Information, Critical };
    Icon icon = Icon::Information;
    std::string caption;  // empty: the box has no caption of its own
    std::string text;
};

using MessageSink = std::function<void(const UserMessage&)>;

}  // namespace qav1
