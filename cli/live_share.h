#pragma once

#include "share_options.h"
#include "share_sender.h"

#include <QCoreApplication>

#include <chrono>
#include <string>

namespace qav1 {

// qav1-decode --share: the sender that takes each beacon of the live link to SatNOGS DB,
// with the application object Qt's network needs. Made only when --share is given.
class LiveShare {
public:
    LiveShare(const ShareOptions& options, ShareNotice notice);

    ShareSender& Sender() { return sender_; }
    const std::string& Endpoint() const { return endpoint_; }

    // At the end of the link: the frames still waiting are sent while the server takes
    // some, given up once it took none for --share-wait (kPatience unless given); what
    // became of them all.
    ShareTotals Finish(const std::function<bool()>& keepGoing = {}) { return sender_.Finish(patience_, keepGoing); }

    static constexpr std::chrono::seconds kPatience{30};

private:
    int argc_ = 1;
    char name_[12] = "qav1-decode";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_;
    std::string endpoint_;
    std::chrono::milliseconds patience_;
    ShareSender sender_;
};

// The summary's line of the share: "… to URL: 5 beacons sent, 2 left out (1 without a
// reception time, 1 refused: …)"; true in `complete` unless a beacon with its time was not
// accepted.
std::string ShareSummary(const std::string& endpoint, const ShareTotals& totals, bool& complete);

}  // namespace qav1
