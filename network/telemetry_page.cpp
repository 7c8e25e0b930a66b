/*
 * Turns answers of a SatNOGS DB telemetry list into frames, and finds the next page from either
 * the answer's "next" member or an HTTP Link header. ReadTelemetryPage parses the JSON, which is
 * either a bare list or an object holding a "results" list. It passes each entry to ReadEntry,
 * which needs a hex frame and a timestamp that ReadNetworkTime accepts. An entry that fails is
 * counted, not fatal; only an answer that is not JSON, or holds no list, is refused. NextPageLink
 * is separate from the body: it splits the Link header into link-values, and NextTarget picks the
 * one whose rel names "next".
 */
#include "telemetry_page.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTimeZone>

#include <cctype>

namespace qav1 {

namespace {

// Only text made wholly of hex-digit pairs reaches fromHex: "a1B2" gives {0xA1, 0xB2}, while
// "a1b", "" or "a1 b2" give nothing, so a damaged frame is refused whole.
std::optional<std::vector<std::uint8_t>> HexBytes(const QString& text)
{
    const QByteArray ascii = text.toLatin1();
    if (ascii.isEmpty() || ascii.size() % 2 != 0) return std::nullopt;
    for (const char c : ascii) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromHex(ascii);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// JSON numbers arrive as doubles; only one that survives the round trip through int64 is taken:
// 42.0 gives 42, while 42.5 or the string "42" give nothing.
std::optional<std::int64_t> WholeNumber(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == static_cast<double>(static_cast<std::int64_t>(number))) return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// An entry is kept only with both a frame and a readable timestamp; observer and the two ids are
// optional and never cause a refusal.
std::optional<NetworkFrame> ReadEntry(const QJsonValue& entry)
{
    if (!entry.isObject()) return std::nullopt;
    const QJsonObject object = entry.toObject();
    auto frame = HexBytes(object.value("frame").toString());
    if (!frame) return std::nullopt;
    // A missing timestamp reads as an empty string, which ReadNetworkTime refuses as shorter than
    // 19 characters.
    const std::optional<std::uint64_t> received = ReadNetworkTime(object.value("timestamp").toString());
    if (!received) return std::nullopt;
    NetworkFrame read{.frame = std::move(*frame), .receivedMs = *received, .observer = {}, .stationId = {},
                      .observationId = {}};
    const QString observer = object.value("observer").toString();
    // An absent, non-string or empty observer all leave observer unset.
    if (!observer.isEmpty()) read.observer = observer.toStdString();
    read.stationId = WholeNumber(object.value("station_id"));
    read.observationId = WholeNumber(object.value("observation_id"));
    return read;
}

// The parameters of one link-value: `<url>; rel="next"; title=x`.
std::optional<QUrl> NextTarget(const QByteArray& linkValue)
{
    const QByteArray value = linkValue.trimmed();
    if (!value.startsWith('<')) return std::nullopt;
    // The first '>' closes the target, and sliced(1, close - 1) keeps what lies between the
    // brackets: "<a?p=2>; rel=next" gives "a?p=2".
    const qsizetype close = value.indexOf('>');
    if (close < 0) return std::nullopt;
    const QByteArray target = value.sliced(1, close - 1);
    for (const QByteArray& parameter : value.sliced(close + 1).split(';')) {
        const qsizetype equals = parameter.indexOf('=');
        // Parameter names are compared without case, and parameters other than rel are skipped.
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "rel") continue;
        QByteArray relations = parameter.sliced(equals + 1).trimmed();
        // Quotes are removed only when they stand at both ends.
        if (relations.startsWith('"') && relations.endsWith('"') && relations.size() >= 2) {
            relations = relations.sliced(1, relations.size() - 2);
        }
        // rel may name several relations, separated by blanks.
        for (const QByteArray& relation : relations.simplified().split(' ')) {
            // rel="prev next" matches here, as does rel=NEXT.
            if (relation.toLower() == "next") return QUrl::fromEncoded(target.trimmed());
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> ReadNetworkTime(const QString& text)
{
    // 19 characters is the shortest full form, "2023-05-03T07:38:56", and its 'T' must stand at
    // index 10.
    if (text.size() < 19 || text[10] != 'T') return std::nullopt;
    // Qt reads the milliseconds and the offset, rounding a finer fraction: the digits past
    // the milliseconds are dropped first.
    QString cut = text;
    // For "…56.077123Z" the digits run from index 20 to 26; the three past index 23 are removed,
    // which leaves "…56.077Z".
    if (cut.size() > 20 && cut[19] == '.') {
        qsizetype end = 20;
        while (end < cut.size() && cut[end].isDigit()) ++end;
        if (end > 23) cut.remove(23, end - 23);
    }
    QDateTime time = QDateTime::fromString(cut, Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    // Qt takes a time without an offset for local time; SatNOGS means UTC.
    if (time.timeSpec() == Qt::LocalTime) time = QDateTime(time.date(), time.time(), QTimeZone::utc());
    const qint64 ms = time.toMSecsSinceEpoch();
    // A time before 1970 has negative milliseconds and is refused, so the value fits the unsigned
    // result.
    if (ms < 0) return std::nullopt;
    return static_cast<std::uint64_t>(ms);
}

std::optional<QUrl> NextPageLink(const QByteArray& linkHeader, const QUrl& pageUrl)
{
    // Commas separate link-values; a URL in <> may hold one of its own.
    qsizetype start = 0;
    bool inUrl = false;
    // Running to i == size with an invented ',' lets the last link-value be tried as well.
    for (qsizetype i = 0; i <= linkHeader.size(); ++i) {
        const char c = i < linkHeader.size() ? linkHeader[i] : ',';
        // While inside <>, a comma belongs to the URL and does not end the link-value.
        if (c == '<') inUrl = true;
        if (c == '>') inUrl = false;
        if (c != ',' || inUrl) continue;
        if (auto next = NextTarget(linkHeader.sliced(start, i - start))) {
            // The first link-value with rel next wins; a relative target such as "?page=3" is
            // resolved against pageUrl.
            return pageUrl.resolved(*next);
        }
        start = i + 1;
    }
    return std::nullopt;
}

std::variant<TelemetryPage, PageRefusal> ReadTelemetryPage(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // The refusal carries Qt's parser message and the byte offset where it stopped.
    if (document.isNull()) {
        return PageRefusal{"the answer is not JSON (" + error.errorString().toStdString() + " at byte " +
                           std::to_string(error.offset) + ")"};
    }
    TelemetryPage page;
    QJsonArray entries;
    // A bare list has no "next"; in the object form a missing, null or empty "next" also leaves
    // page.next unset.
    if (document.isArray()) {
        entries = document.array();
    } else if (document.object().value("results").isArray()) {
        entries = document.object().value("results").toArray();
        const QString next = document.object().value("next").toString();
        if (!next.isEmpty()) page.next = QUrl(next);
    } else {
        return PageRefusal{"the answer is no list of frames"};
    }
    // A bad entry only raises entriesNotUnderstood, so a page with some bad entries still yields
    // its good frames.
    for (const QJsonValue& entry : entries) {
        if (auto frame = ReadEntry(entry)) {
            page.frames.push_back(std::move(*frame));
        } else {
            ++page.entriesNotUnderstood;
        }
    }
    return page;
}

}  // namespace qav1
