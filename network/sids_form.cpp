/*
 * Builds the URL-encoded form body of one SiDS telemetry post. Append percent-encodes each value
 * and joins the name=value pairs with '&' in a fixed order. The frame goes in as upper-case hex,
 * and the station's position as degrees followed by a hemisphere letter. IsCallsign checks a
 * callsign's length and characters.
 */
#include "sids_form.h"

#include "reception_time_text.h"

#include <QUrl>

#include <array>
#include <charconv>
#include <cmath>

namespace qav1 {

namespace {

constexpr std::size_t kLongestCallsign = 32;

void Append(QByteArray& body, const char* name, const QByteArray& value)
{
    if (!body.isEmpty()) body += '&';
    body += name;
    body += '=';
    // Everything but unreserved characters is percent-encoded, so the timestamp's ':' becomes %3A
    // and a space becomes %20.
    body += QUrl::toPercentEncoding(QString::fromLatin1(value));
}

}  // namespace

std::string DegreesText(double degrees, char positive, char negative)
{
    std::array<char, 32> digits{};
    // to_chars is the same in every locale: always a point.
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(degrees),
                                            std::chars_format::fixed, 4);
    // When to_chars fails, the text is left empty.
    std::string text(digits.data(), error == std::errc{} ? end : digits.data());
    // The sign moves into the letter: -12.5 becomes "12.5000W". A negative value that rounds to
    // 0.0000 takes the positive letter instead, so "0.0000W" never appears.
    return text + (std::signbit(degrees) && text != "0.0000" ? negative : positive);
}

bool IsCallsign(std::string_view text)
{
    if (text.empty() || text.size() > kLongestCallsign) return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Space, control bytes, DEL and bytes above 0x7F fail the check, so only printable ASCII
        // without spaces passes.
        if (byte <= 0x20 || byte >= 0x7F) return false;
    }
    return true;
}

QByteArray SidsForm(std::int64_t noradId, const StationPlace& station, std::span<const std::uint8_t> frame,
                    std::uint64_t receivedMs)
{
    QByteArray body;
    Append(body, "noradID", QByteArray::number(static_cast<qlonglong>(noradId)));
    Append(body, "source", QByteArray::fromStdString(station.callsign));
    Append(body, "timestamp", QByteArray::fromStdString(ReceptionTimeText(receivedMs)));
    Append(body, "frame",
           QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())).toHex().toUpper());
    Append(body, "locator", "longLat");
    Append(body, "longitude", QByteArray::fromStdString(DegreesText(station.longitude, 'E', 'W')));
    Append(body, "latitude", QByteArray::fromStdString(DegreesText(station.latitude, 'N', 'S')));
    return body;
}

}  // namespace qav1
