#include "retry_wait.h"

#include <QNetworkRequest>

#include <algorithm>
#include <charconv>

namespace qav1 {

std::optional<std::chrono::milliseconds> RetryAfter(const QByteArray& value, const QDateTime& now)
{
    const QByteArray text = value.trimmed();
    std::uint32_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (!text.isEmpty() && error == std::errc{} && end == text.data() + text.size()) {
        return std::chrono::seconds(seconds);
    }
    // An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT", or one of the two older forms), read
    // by Qt's own reader of HTTP dates, that of the Last-Modified header.
    QNetworkRequest reader;
    reader.setRawHeader("Last-Modified", text);
    const QDateTime when = reader.header(QNetworkRequest::LastModifiedHeader).toDateTime();
    if (!when.isValid()) return std::nullopt;
    return std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(when)));
}

std::chrono::milliseconds Backoff::Next(std::optional<std::chrono::milliseconds> serverWish)
{
    if (serverWish) return std::min(*serverWish, kLongestWish);
    const std::chrono::milliseconds wait = next_;
    next_ = std::min(next_ * 2, longest_);
    return wait;
}

}  // namespace qav1
