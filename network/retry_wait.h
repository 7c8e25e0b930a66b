#pragma once

#include <QByteArray>
#include <QDateTime>

#include <chrono>
#include <optional>

namespace qav1 {

// How long a Retry-After header asks to wait: a number of seconds, or an HTTP date (the
// time from now until then; none when it has passed). Nothing for a value of another form.
std::optional<std::chrono::milliseconds> RetryAfter(const QByteArray& value, const QDateTime& now);

// The waits between tries of one request: doubled each time from the first, never longer
// than the longest; a server's Retry-After takes the place of the next one.
class Backoff {
public:
    Backoff(std::chrono::milliseconds first, std::chrono::milliseconds longest) : next_(first), longest_(longest) {}

    // The wait before the next try: the server's wish if it said one (at most the longest
    // a server may ask), else the next of the doubling waits.
    std::chrono::milliseconds Next(std::optional<std::chrono::milliseconds> serverWish);

    // A server may ask for no longer than this; a longer wish is waited for this long.
    static constexpr std::chrono::milliseconds kLongestWish{std::chrono::minutes(15)};

private:
    std::chrono::milliseconds next_;
    std::chrono::milliseconds longest_;
};

}  // namespace qav1
