#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qav1 {

// One HTTP request: a GET, or a POST of a form.
struct ExchangeRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray formBody;  // POST: application/x-www-form-urlencoded
};

// What came back: an answer with its status, or why none came. (Named apart from the
// InfluxDB writer's HttpAnswer: two classes of one name in one program break the one
// definition rule, and the linker keeps one of their inline constructors for both.)
struct ExchangeAnswer {
    enum class Outcome {
        Answered,       // the server answered, whatever its status
        NetworkFailed,  // no answer: reason says why (refused, timed out, name unknown, TLS)
        Cancelled,      // the caller stopped waiting
    };
    Outcome outcome = Outcome::NetworkFailed;
    int status = 0;
    QByteArray reasonPhrase;  // "Too Many Requests"
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::string reason;

    bool Accepted() const { return outcome == Outcome::Answered && status >= 200 && status < 300; }
    // The first header of the name, compared without case; nothing when absent.
    std::optional<QByteArray> Header(const QByteArray& name) const;
    // "HTTP 500 Internal Server Error", or the network's reason.
    std::string Described() const;
};

// Exchanges requests one at a time and waits for each, answering the caller's keepGoing
// (asked every tenth of a second) meanwhile: a false abandons the request. Needs a
// QCoreApplication; runs its own event loop while it waits. Redirects are followed only
// within the same host, scheme and port, so that a token never travels elsewhere.
class HttpExchange {
public:
    explicit HttpExchange(std::function<bool()> keepGoing);

    ExchangeAnswer Exchange(const ExchangeRequest& request);

    // Waits the given time unless keepGoing says stop first; true when waited out.
    bool Wait(std::chrono::milliseconds time);

    // No answer (nor progress) for this long fails the request.
    static constexpr std::chrono::seconds kStallLimit{60};

private:
    std::function<bool()> keepGoing_;
    QNetworkAccessManager manager_;
};

}  // namespace qav1
