/*
 * Performs blocking HTTP requests on a QNetworkAccessManager, one at a time, by running a local
 * QEventLoop until the reply finishes, then turns the reply into an ExchangeAnswer. RunUntilQuit
 * is the waiting core that both Exchange and Wait run their loops through. While either blocks, it
 * asks the caller's keepGoing every kAskEvery, and a false ends the wait as a cancellation. The
 * constructor sets the redirect policy and the stall timeout on the manager that every exchange
 * then uses.
 */
#include "http_exchange.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace qav1 {

namespace {

constexpr std::chrono::milliseconds kAskEvery{100};

// Runs loop until it is quit, or until keepGoing says stop; true when quit.
bool RunUntilQuit(QEventLoop& loop, const std::function<bool()>& keepGoing)
{
    // Only the timer's lambda sets this, so a quit coming from elsewhere (a finished reply, a
    // single-shot timer) leaves it false and the function returns true.
    bool stopped = false;
    QTimer ask;
    ask.setInterval(kAskEvery);
    QObject::connect(&ask, &QTimer::timeout, &loop, [&] {
        // With an empty keepGoing the timer never quits the loop, so only the other quit source
        // ends it.
        if (keepGoing && !keepGoing()) {
            stopped = true;
            loop.quit();
        }
    });
    ask.start();
    loop.exec();
    return !stopped;
}

}  // namespace

std::optional<QByteArray> ExchangeAnswer::Header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

std::string ExchangeAnswer::Described() const
{
    if (outcome != Outcome::Answered) return reason;
    std::string text = "HTTP " + std::to_string(status);
    if (!reasonPhrase.isEmpty()) text += " " + reasonPhrase.toStdString();
    return text;
}

HttpExchange::HttpExchange(std::function<bool()> keepGoing) : keepGoing_(std::move(keepGoing))
{
    manager_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    // The manager takes the timeout as int milliseconds: kStallLimit of 60 s becomes 60000.
    manager_.setTransferTimeout(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kStallLimit).count()));
}

ExchangeAnswer HttpExchange::Exchange(const ExchangeRequest& request)
{
    ExchangeAnswer answer;
    // Asking before the request is built means nothing is sent for a caller that has already
    // stopped.
    if (keepGoing_ && !keepGoing_()) {
        answer.outcome = ExchangeAnswer::Outcome::Cancelled;
        answer.reason = "interrupted";
        return answer;
    }
    QNetworkRequest sent(request.url);
    for (const auto& [name, value] : request.headers) sent.setRawHeader(name, value);
    // The unique_ptr deletes the reply on every return path, the aborted one included.
    const std::unique_ptr<QNetworkReply> reply([&] {
        if (request.method == ExchangeRequest::Method::Get) return manager_.get(sent);
        // Only a POST gets the form content type; a GET sends just the caller's headers.
        sent.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return manager_.post(sent, request.formBody);
    }());
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is skipped when the reply has already finished; otherwise it runs until finished
    // quits it or keepGoing turns false, and then the transfer is aborted.
    if (!reply->isFinished() && !RunUntilQuit(loop, keepGoing_)) {
        reply->abort();
        answer.outcome = ExchangeAnswer::Outcome::Cancelled;
        answer.reason = "interrupted";
        return answer;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status attribute means no HTTP response arrived (a refused connection, the stall
    // limit, a TLS failure), so the reply's error text becomes the reason.
    if (!status.isValid()) {
        answer.outcome = ExchangeAnswer::Outcome::NetworkFailed;
        answer.reason = reply->errorString().toStdString();
        return answer;
    }
    // Every status, 404 and 500 included, counts as Answered; Accepted is what tells a 2xx apart.
    answer.outcome = ExchangeAnswer::Outcome::Answered;
    answer.status = status.toInt();
    answer.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& pair : reply->rawHeaderPairs()) answer.headers.emplace_back(pair.first, pair.second);
    answer.body = reply->readAll();
    return answer;
}

bool HttpExchange::Wait(std::chrono::milliseconds time)
{
    // A zero or negative wait does not block but still reports whether the caller wants to go on.
    if (time.count() <= 0) return !keepGoing_ || keepGoing_();
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    return RunUntilQuit(loop, keepGoing_);
}

}  // namespace qav1
