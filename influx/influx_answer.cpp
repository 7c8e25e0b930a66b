/*
 * Turns an InfluxDB answer to a write into what it means for the points sent. VerdictOf judges by
 * the HTTP status alone, and InfluxMessage takes the server's own text out of the body.
 * RefusedCount and NamedLines read such a text to count the refused points and to find, in the
 * batch that was sent, the lines it quotes. The four functions share no state.
 */
#include "influx_answer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>

namespace qav1 {

namespace {

constexpr std::size_t kLongestMessage = 1000;
constexpr std::string_view kNotParsed = "unable to parse '";
constexpr std::string_view kDropped = "dropped=";

}  // namespace

// Status 0, which means no answer came, is grouped with 408, 429 and 5xx as worth sending again.
// Anything not listed falls to Halt: 404 gives Halt, 503 gives TryAgain.
InfluxVerdict VerdictOf(long httpStatus)
{
    if (httpStatus >= 200 && httpStatus < 300) return InfluxVerdict::Accepted;
    if (httpStatus == 400 || httpStatus == 422) return InfluxVerdict::Refused;  // PartlyRefused by the message
    if (httpStatus == 413) return InfluxVerdict::TooLarge;
    if (httpStatus == 0 || httpStatus == 408 || httpStatus == 429 || httpStatus >= 500) return InfluxVerdict::TryAgain;
    return InfluxVerdict::Halt;
}

std::string InfluxMessage(std::string_view body)
{
    // The fallback is the raw body cut to 1,000 bytes. It is replaced only when the body is a JSON
    // object whose chosen member is a non-empty string. Trailing CR and LF are then stripped from
    // whichever text was kept.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    std::string message(body.substr(0, kLongestMessage));
    if (document.isObject()) {
        const QJsonObject object = document.object();
        // "error" wins whenever it is present. If its value is not a string, the text is empty,
        // the raw body stays, and "message" is not tried.
        const QString text = object.contains("error") ? object.value("error").toString() : object.value("message").toString();
        if (!text.isEmpty()) message = text.toStdString();
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

// Every "unable to parse '" counts one point, and every "dropped=" adds the decimal number right
// after it; a "dropped=" without digits adds nothing. For example, two unparsed lines plus
// "dropped=3" give 5.
std::uint64_t RefusedCount(std::string_view message)
{
    std::uint64_t count = 0;
    for (std::size_t at = message.find(kNotParsed); at != std::string_view::npos; at = message.find(kNotParsed, at + 1)) {
        ++count;
    }
    for (std::size_t at = message.find(kDropped); at != std::string_view::npos; at = message.find(kDropped, at + 1)) {
        std::uint64_t dropped = 0;
        const char* digits = message.data() + at + kDropped.size();
        if (std::from_chars(digits, message.data() + message.size(), dropped).ec == std::errc{}) count += dropped;
    }
    return count;
}

// Each quoted line is matched against the batch from its start, and only the first equal line is
// recorded, so duplicate batch lines yield one offset. A quote with no "': " after it is skipped.
// For example, batch "a\nb\n" and a message naming 'b' give offset 2.
std::vector<std::size_t> NamedLines(std::string_view message, std::string_view batch)
{
    std::vector<std::size_t> named;
    for (std::size_t at = message.find(kNotParsed); at != std::string_view::npos; at = message.find(kNotParsed, at + 1)) {
        const std::size_t start = at + kNotParsed.size();
        const std::size_t close = message.find("': ", start);
        if (close == std::string_view::npos) continue;
        const std::string_view line = message.substr(start, close - start);
        for (std::size_t from = 0; from < batch.size();) {
            const std::size_t lf = batch.find('\n', from);
            const std::size_t end = lf == std::string_view::npos ? batch.size() : lf;
            if (batch.substr(from, end - from) == line) {
                named.push_back(from);
                break;
            }
            from = end + 1;
        }
    }
    return named;
}

}  // namespace qav1
