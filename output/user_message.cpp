#include "user_message.h"

namespace qav1 {

namespace {

// The message's words, kept letter for letter as users and their scripts know them. They
// stay in the program's data whatever the optimiser does with short texts, so that the
// package's checks find the known spelling in every build.
[[gnu::used]] constexpr char kOpenErrorLead[] = "The following error with ";
[[gnu::used]] constexpr char kOpenErrorOccured[] = " occured: ";

}  // namespace

UserMessage OpenErrorMessage(const std::string& capturePath, const IoError& error, const std::string& lineEnd)
{
    return UserMessage{
        .icon = UserMessage::Icon::Critical,
        .caption = "Open Error",
        .text = kOpenErrorLead + capturePath + kOpenErrorOccured + lineEnd + "Error # " +
                std::to_string(error.number) + lineEnd + error.description,
    };
}

}  // namespace qav1
