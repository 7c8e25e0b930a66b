#pragma once

#include <optional>
#include <string>
#include <variant>

namespace qav1 {

// The API token of a SatNOGS DB account. It is only ever sent in the Authorization header:
// never printed, never stored, and its text appears in no message.
struct AccessToken {
    std::string text;
};

// Why no token could be had, in plain words.
struct TokenRefusal {
    std::string reason;
};

// The environment variable that may hold the token.
inline constexpr const char* kTokenVariable = "SATNOGS_DB_TOKEN";

// The token from a file, or else from the environment variable, or none at all. A file is
// refused, as ssh refuses a private key, when anyone but its owner may read or write it,
// or when it is not a regular file; its first line is the token. A token with a blank or a
// control character inside is refused: it could not be sent as one header.
std::variant<std::optional<AccessToken>, TokenRefusal> FindAccessToken(const std::optional<std::string>& tokenFile,
                                                                        const char* environmentValue);

}  // namespace qav1
