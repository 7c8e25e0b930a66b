/*
 * Pulls one satellite's telemetry from SatNOGS DB page by page over an HttpExchange and hands each
 * parsed page to the caller's storePage hook. TelemetryUrl builds the first address. PullTelemetry
 * then loops: it asks for a page, waits out 429 answers through a Backoff fed by Retry-After,
 * reads the body with ReadTelemetryPage, stores it, and adds its counts into the PullReport. The
 * next address comes from the page or from a Link header. A refusal, a network failure, an
 * unreadable page or a storage exception ends the loop with a reason, and the pages already stored
 * stay counted.
 */
#include "satnogs_pull.h"

#include "reception_time_text.h"
#include "retry_wait.h"

#include <QUrlQuery>

#include <algorithm>
#include <set>

namespace qav1 {

namespace {

// The waits while the server throttles and names no time: 1 s, doubling up to 5 min.
constexpr std::chrono::milliseconds kFirstThrottleWait{std::chrono::seconds(1)};
// Backoff doubles from kFirstThrottleWait, so waits without a server time run 1, 2, 4 … 256 s and
// then stay at 300 s.
constexpr std::chrono::milliseconds kLongestThrottleWait{std::chrono::minutes(5)};

bool SameServer(const QUrl& a, const QUrl& b)
{
    // Only scheme, host and port are compared, so path and query may differ. A URL with an
    // explicit default port and one without compare unequal, because port() gives -1 when none is
    // set.
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// The plain words for an answer that ends the pull.
std::string RefusalWords(const ExchangeAnswer& answer)
{
    std::string words = "SatNOGS DB answered " + answer.Described();
    // A 401 or a 403 gets a hint about the token, since both answers point at a missing or
    // rejected one.
    if (answer.status == 401 || answer.status == 403) {
        words += ": the request needs a valid API token (--token-file, or the environment variable " +
                 std::string(kTokenVariable) + ")";
    }
    return words;
}

}  // namespace

QUrl TelemetryUrl(const PullRequest& request)
{
    QUrl url = request.dbUrl;
    QString path = url.path();
    // Without the slash a base path would run into the suffix: a dbUrl path "/db" would give
    // "/dbapi/telemetry/" instead of "/db/api/telemetry/".
    if (!path.endsWith('/')) path += '/';
    url.setPath(path + "api/telemetry/");
    QUrlQuery query;
    query.addQueryItem("satellite", QString::number(request.noradId));
    // since and until are optional ms values; an absent one leaves that end of the span open to
    // the server's default.
    if (request.since) query.addQueryItem("start", QString::fromStdString(ReceptionTimeText(*request.since)));
    if (request.until) query.addQueryItem("end", QString::fromStdString(ReceptionTimeText(*request.until)));
    query.addQueryItem("format", "json");
    url.setQuery(query);
    return url;
}

PullReport PullTelemetry(HttpExchange& http, const PullRequest& request, const PullHooks& hooks)
{
    PullReport report;
    // end writes the outcome into the report and returns a copy, so the counts of the pages stored
    // so far survive a failure.
    const auto end = [&report](PullReport::Outcome outcome, std::string reason) {
        report.outcome = outcome;
        report.reason = std::move(reason);
        return report;
    };
    const QUrl first = TelemetryUrl(request);
    // next holds the address still to be asked; the loop ends once a page names none.
    std::optional<QUrl> next = first;
    std::set<QString> asked;
    while (next) {
        // A new Backoff for each page restarts the throttle doubling at 1 s.
        Backoff throttle(kFirstThrottleWait, kLongestThrottleWait);
        const QUrl url = *next;
        // This is checked for every page, those reached through a Link header included, so the
        // Authorization token is sent only to the first page's server.
        if (!SameServer(url, first)) {
            return end(PullReport::Outcome::Failed, "the next page is on another server (" +
                                                        url.toDisplayString(QUrl::RemoveUserInfo).toStdString() +
                                                        "): not followed");
        }
        // asked keeps every address already requested; a repeat would loop forever, so it ends the
        // pull instead.
        if (!asked.insert(url.toString()).second) {
            return end(PullReport::Outcome::Failed, "the next page is one already pulled: the pages go round in a circle");
        }
        ExchangeRequest get{.method = ExchangeRequest::Method::Get, .url = url, .headers = {{"Accept", "application/json"}},
                        .formBody = {}};
        if (request.token) get.headers.emplace_back("Authorization", QByteArray("Token ") + request.token->text.c_str());
        ExchangeAnswer answer = http.Exchange(get);
        // Only 429 is retried here, without a limit on the count; the loop ends when the server
        // stops throttling or Wait is interrupted. Any other status falls through to the Accepted
        // check.
        while (answer.outcome == ExchangeAnswer::Outcome::Answered && answer.status == 429) {
            const auto retryAfter = answer.Header("Retry-After");
            const std::chrono::milliseconds wait =
                throttle.Next(retryAfter ? RetryAfter(*retryAfter, QDateTime::currentDateTimeUtc()) : std::nullopt);
            ++report.throttled;
            if (hooks.throttled) hooks.throttled(wait);
            if (!http.Wait(wait)) return end(PullReport::Outcome::Interrupted, "interrupted");
            answer = http.Exchange(get);
        }
        switch (answer.outcome) {
        case ExchangeAnswer::Outcome::Cancelled: return end(PullReport::Outcome::Interrupted, "interrupted");
        case ExchangeAnswer::Outcome::NetworkFailed:
            return end(PullReport::Outcome::Failed, "cannot reach SatNOGS DB: " + answer.reason);
        case ExchangeAnswer::Outcome::Answered: break;
        }
        // Any answer outside 2xx that is not a 429, redirects that were not followed included,
        // ends the pull here.
        if (!answer.Accepted()) return end(PullReport::Outcome::Failed, RefusalWords(answer));
        auto read = ReadTelemetryPage(answer.body);
        if (const auto* refusal = std::get_if<PageRefusal>(&read)) {
            // Messages number pages from 1, while report.pages still counts only the pages stored.
            return end(PullReport::Outcome::Failed, "page " + std::to_string(report.pages + 1) + ": " + refusal->reason);
        }
        TelemetryPage& page = std::get<TelemetryPage>(read);
        PageStored stored;
        try {
            // The counts are added only after storePage returns, so a throw leaves the report
            // showing just the pages really stored.
            stored = hooks.storePage(url, answer.body, page);
        } catch (const std::exception& failure) {
            return end(PullReport::Outcome::Failed,
                       "page " + std::to_string(report.pages + 1) + " not stored: " + failure.what());
        }
        ++report.pages;
        report.frames += page.frames.size();
        report.entriesNotUnderstood += page.entriesNotUnderstood;
        report.beacons += stored.beacons;
        report.newBeacons += stored.newBeacons;
        report.newReceptions += stored.newReceptions;
        for (const NetworkFrame& frame : page.frames) {
            // value_or(0) seeds the maximum at the first frame; a page without frames leaves
            // newestReceived as it was.
            report.newestReceived = std::max(report.newestReceived.value_or(0), frame.receivedMs);
        }
        if (hooks.pageStored) hooks.pageStored(report);
        // The page's next link may be relative, so it is resolved against the address just asked.
        next = page.next ? std::optional<QUrl>(url.resolved(*page.next)) : std::nullopt;
        if (const auto link = answer.Header("Link")) {
            // When NextPageLink finds a link in the header, it overrides the one from the body.
            if (auto linked = NextPageLink(*link, url)) next = linked;
        }
    }
    return report;
}

}  // namespace qav1
