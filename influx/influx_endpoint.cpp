/*
 * Checks an InfluxDB write URL and reads an API token from a file. ParseInfluxUrl checks the
 * scheme, host, path and required query items, adds precision=ns when it is absent, and yields two
 * forms: the URL that is requested, and a display form without credentials. ReadInfluxTokenFile
 * refuses anything but a regular file closed to group and others, then returns its first line
 * trimmed. Both return either their result or a reason in plain words, through a variant.
 */
#include "influx_endpoint.h"

#include "quoted_name.h"
#include "descriptor_device.h"

#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {

namespace {

// Reading stops after this many bytes. The token is taken from the first line found within them.
constexpr std::size_t kLongestTokenFile = 64 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::variant<InfluxEndpoint, std::string> ParseInfluxUrl(std::string_view text)
{
    // In strict mode, text that QUrl would otherwise tolerate makes the URL invalid, so it is
    // refused here instead of being quietly corrected.
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
        return std::string("the InfluxDB URL must be http://HOST:PORT/write?db=DATABASE (1.x) or "
                           "http://HOST:PORT/api/v2/write?org=ORG&bucket=BUCKET (2.x)");
    }
    QUrlQuery query(url);
    const QString path = url.path();
    // The 2.x test must come first, because a path ending in "/api/v2/write" also ends in
    // "/write". In the other order, a 2.x URL would be asked for "db".
    if (path.endsWith("/api/v2/write")) {
        if (query.queryItemValue("bucket").isEmpty() ||
            (query.queryItemValue("org").isEmpty() && query.queryItemValue("orgID").isEmpty())) {
            return std::string("an InfluxDB 2.x URL names its org and bucket: /api/v2/write?org=ORG&bucket=BUCKET");
        }
    } else if (path.endsWith("/write")) {
        if (query.queryItemValue("db").isEmpty()) {
            return std::string("an InfluxDB 1.x URL names its database: /write?db=DATABASE");
        }
    } else {
        return std::string("the InfluxDB URL must end in /write (1.x) or /api/v2/write (2.x), with its query");
    }
    // An absent precision is added as "ns", and any other value is refused. For example,
    // precision=s gives the error below.
    const QString precision = query.queryItemValue("precision");
    if (!precision.isEmpty() && precision != "ns") {
        return std::string("the points' times are nanoseconds: the URL may name only precision=ns");
    }
    if (precision.isEmpty()) query.addQueryItem("precision", "ns");
    QUrl written = url;
    written.setQuery(query);
    // The shown form drops the "p", "u" and precision query items. RemoveUserInfo also drops any
    // user:password from the authority.
    QUrl shown = written;
    QUrlQuery shownQuery(shown);
    shownQuery.removeAllQueryItems("p");
    shownQuery.removeAllQueryItems("u");
    shownQuery.removeAllQueryItems("precision");
    shown.setQuery(shownQuery);
    return InfluxEndpoint{.writeUrl = written.toString(QUrl::FullyEncoded).toStdString(),
                          .shown = shown.toDisplayString(QUrl::RemoveUserInfo).toStdString(),
                          .token = {}};
}

// Both alternatives are std::string, so the type alone cannot tell them apart. Index 0 is the
// token and index 1 the reason, and in_place_index picks between them.
std::variant<std::string, std::string> ReadInfluxTokenFile(const std::string& path)
{
    using Result = std::variant<std::string, std::string>;
    const auto refused = [&path](const std::string& why) {
        return Result(std::in_place_index<1>, "token file " + QuotedName(path) + ": " + why);
    };
    // The file is checked through fstat on this same descriptor, so the checks describe exactly
    // the file that is then read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refused(SystemWords(errno));
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(fd);
        return refused("not a regular file");
    }
    // Any group or other permission bit refuses the file, even read-only. Mode 0640, for example,
    // is reported as "(mode 0640)".
    if ((file.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(file.st_mode & 07777));
        return refused(std::string("other users may read or change it (mode ") + mode +
                       "); it is not used until only its owner may (chmod 600)");
    }
    // A 64 KiB buffer is filled by a loop that retries on EINTR and stops at end of file, on an
    // error, or when the buffer is full. The content is then cut to the bytes actually read.
    std::string content(kLongestTokenFile, '\0');
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (got == content.size()) break;
    }
    ::close(fd);
    content.resize(got);
    // Without an LF the whole content is the line. Spaces, tabs, CR and LF are trimmed at both
    // ends: "  abc \r\nxyz" gives "abc".
    const std::size_t lineEnd = content.find('\n');
    std::string token = content.substr(0, lineEnd);
    while (!token.empty() && IsSpace(token.back())) token.pop_back();
    std::size_t start = 0;
    while (start < token.size() && IsSpace(token[start])) ++start;
    token.erase(0, start);
    // A first line that is empty or only whitespace is refused.
    if (token.empty()) return refused("it holds no token");
    return Result(std::in_place_index<0>, std::move(token));
}

}  // namespace qav1
