#pragma once

#include "network_receptions.h"
#include "satnogs_pull.h"

#include <QByteArray>
#include <QUrl>

#include <string>

namespace qav1 {

// Stores one page of the pull with each frame's observer, station and observation ids.
// Throws as PulledPages::Store does.
PageStored StorePulledPage(PulledPages& pulled, const QUrl& url, const QByteArray& body, const TelemetryPage& page);

// The database as the archive notes it: one spelling for ".../" and "...", no password.
std::string ArchiveDbUrl(const QUrl& dbUrl);

// A token may travel in the clear (http) only to this machine itself.
bool TokenTravelsUnencrypted(const QUrl& dbUrl);

}  // namespace qav1
