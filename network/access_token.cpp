/*
 * Finds a SatNOGS DB API token, either in a file named by path or in the value of the environment
 * variable, and checks that it fits one HTTP header. A file has to be a regular file owned by the
 * effective user with no group or other permission bits set, and is read up to a size limit; its
 * first line, trimmed of spaces and tabs, is the token. Both sources pass through Checked, which
 * refuses empty text and any byte that is not printable ASCII or is a space. With neither a file
 * nor a variable the result is an empty optional, not a refusal; messages name the path but never
 * the token.
 */
#include "access_token.h"

#include "quoted_name.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {

namespace {

// A token file is a line or two; anything much longer is no token file.
constexpr std::size_t kLongestFile = 4096;

// Trims blanks around the token and keeps the first line only.
std::string FirstLine(const std::string& text)
{
    // Without a line end, npos takes the whole text; "  abc \r\nxyz" gives "abc".
    const std::size_t end = text.find_first_of("\r\n");
    std::string line = text.substr(0, end);
    const std::size_t first = line.find_first_not_of(" \t");
    // A line of blanks gives an empty token, which Checked refuses.
    if (first == std::string::npos) return {};
    const std::size_t last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
}

bool FitsOneHeader(const std::string& token)
{
    for (const char c : token) {
        const auto byte = static_cast<unsigned char>(c);
        // 0x20 and below catches spaces and control characters, 0x7F and above DEL and every
        // non-ASCII byte; "ab cd" is refused.
        if (byte <= 0x20 || byte >= 0x7F) return false;
    }
    return !token.empty();
}

std::variant<std::optional<AccessToken>, TokenRefusal> Checked(std::string token, const std::string& whence)
{
    if (token.empty()) return TokenRefusal{whence + " holds no token"};
    if (!FitsOneHeader(token)) {
        return TokenRefusal{whence + " holds a blank or a character that is no printable ASCII inside the token"};
    }
    return std::optional<AccessToken>(AccessToken{std::move(token)});
}

std::variant<std::optional<AccessToken>, TokenRefusal> ReadTokenFile(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which is
    // refused below anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return TokenRefusal{QuotedName(path) + ": " + std::strerror(errno)};
    // Closes the descriptor on every return below.
    struct FdGuard {
        int fd;
        ~FdGuard() { ::close(fd); }
    } guard{fd};
    struct stat file {};
    if (::fstat(fd, &file) != 0) return TokenRefusal{QuotedName(path) + ": " + std::strerror(errno)};
    if (!S_ISREG(file.st_mode)) return TokenRefusal{QuotedName(path) + ": not a regular file"};
    // 077 covers every group and other bit: mode 0640 is refused and shown as "0640", while 0600
    // and 0400 pass.
    if ((file.st_mode & 077) != 0) {
        std::array<char, 8> mode{};
        std::snprintf(mode.data(), mode.size(), "%04o", static_cast<unsigned>(file.st_mode & 07777));
        return TokenRefusal{QuotedName(path) + ": permissions " + mode.data() +
                            " are too open: a token file must be readable by its owner only (chmod 600)"};
    }
    if (file.st_uid != ::geteuid()) return TokenRefusal{QuotedName(path) + ": the token file belongs to another user"};
    // One byte more than the limit: filling it proves the file too long, so 4096 bytes pass and
    // 4097 are refused.
    std::string text(kLongestFile + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        // A read interrupted by a signal is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return TokenRefusal{QuotedName(path) + ": " + std::strerror(errno)};
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > kLongestFile) return TokenRefusal{QuotedName(path) + ": too long for a token file"};
    text.resize(got);
    return Checked(FirstLine(text), QuotedName(path));
}

}  // namespace

std::variant<std::optional<AccessToken>, TokenRefusal> FindAccessToken(const std::optional<std::string>& tokenFile,
                                                                        const char* environmentValue)
{
    // A file given is used even when the variable is also set.
    if (tokenFile) return ReadTokenFile(*tokenFile);
    if (environmentValue == nullptr) return std::optional<AccessToken>();
    return Checked(FirstLine(environmentValue), kTokenVariable);
}

}  // namespace qav1
