/*
 * Connects the Qt network code with the archive: copies one pulled telemetry page with each
 * frame's observer, station and observation ids into the store, spells a database URL the way the
 * archive notes it, and tells whether a token would go in plain HTTP to another machine.
 */
#include "archive_pages.h"

#include <QHostAddress>

namespace qav1 {

PageStored StorePulledPage(PulledPages& pulled, const QUrl& url, const QByteArray& body, const TelemetryPage& page)
{
    // User name and password are removed from the URL before it is stored; body is viewed in place
    // as bytes, so it must stay alive through the Store call.
    PulledPage stored{.pageUrl = url.toString(QUrl::RemoveUserInfo).toStdString(),
                      .body = std::span(reinterpret_cast<const std::uint8_t*>(body.constData()),
                                        static_cast<std::size_t>(body.size())),
                      .frames = {}};
    for (const NetworkFrame& frame : page.frames) {
        stored.frames.push_back(HeardFrame{.frame = frame.frame,
                                           .receivedMs = frame.receivedMs,
                                           .station = frame.observer,
                                           .stationId = frame.stationId,
                                           .observationId = frame.observationId});
    }
    const PageCounts counts = pulled.Store(stored);
    return PageStored{.beacons = counts.beacons, .newBeacons = counts.newBeacons, .newReceptions = counts.newReceptions};
}

std::string ArchiveDbUrl(const QUrl& dbUrl)
{
    return dbUrl.adjusted(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash).toString().toStdString();
}

bool TokenTravelsUnencrypted(const QUrl& dbUrl)
{
    const bool here = dbUrl.host() == "localhost" || QHostAddress(dbUrl.host()).isLoopback();
    return dbUrl.scheme() == "http" && !here;
}

}  // namespace qav1
