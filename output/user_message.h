#pragma once

#include "io_error.h"

#include <functional>
#include <string>

namespace qav1 {

// A message for the user. The window shows it in a modal message box, the command line
// prints it, tests capture it.
struct UserMessage {
    enum class Icon { Information, Critical };
    Icon icon = Icon::Information;
    std::string caption;  // empty: the box has no caption of its own
    std::string text;
};

using MessageSink = std::function<void(const UserMessage&)>;

// The "Open Error" message for a capture that cannot be opened, its lines ended with
// lineEnd: CR LF in the window's box, LF on a terminal.
UserMessage OpenErrorMessage(const std::string& capturePath, const IoError& error,
                             const std::string& lineEnd = "\r\n");

}  // namespace qav1
