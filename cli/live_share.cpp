/*
 * Builds the --share sender from the command's options and words its end-of-link summary. Without
 * a URL, both the sender and the endpoint fall back to kSatnogsSidsUrl. The endpoint shown to the
 * user drops any user info.
 */
#include "live_share.h"

#include <vector>

namespace qav1 {

namespace {

ShareSenderOptions SenderOptions(const ShareOptions& options)
{
    ShareSenderOptions sender;
    // A missing NORAD id, callsign or coordinate reaches the sender as 0 or an empty string.
    sender.request = ShareRequest{.sidsUrl = QUrl(QString::fromStdString(options.sidsUrl.value_or(kSatnogsSidsUrl))),
                                  .noradId = options.noradId.value_or(0),
                                  .station = StationPlace{.callsign = options.callsign.value_or(""),
                                                          .latitude = options.latitude.value_or(0),
                                                          .longitude = options.longitude.value_or(0)}};
    return sender;
}

std::string Beacons(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " beacon" : " beacons"); }

}  // namespace

// application_ is built from argc_ and argv_, which are declared before it, so they are already
// set when QCoreApplication takes them.
LiveShare::LiveShare(const ShareOptions& options, ShareNotice notice)
    : application_(argc_, argv_),
      endpoint_(QUrl(QString::fromStdString(options.sidsUrl.value_or(kSatnogsSidsUrl)))
                    .toString(QUrl::RemoveUserInfo)
                    .toStdString()),
      patience_(options.waitSeconds ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::duration<double>(*options.waitSeconds))
                                    : std::chrono::milliseconds(kPatience)),
      sender_(SenderOptions(options), std::move(notice))
{
}

std::string ShareSummary(const std::string& endpoint, const ShareTotals& totals, bool& complete)
{
    std::string line = "shared with " + endpoint + ": " + Beacons(totals.sent) + " sent";
    std::vector<std::string> why;
    if (totals.withoutTime > 0) why.push_back(std::to_string(totals.withoutTime) + " without a reception time");
    if (totals.refused > 0) why.push_back(std::to_string(totals.refused) + " refused by the server");
    if (totals.queueFull > 0) why.push_back(std::to_string(totals.queueFull) + " while too many were waiting");
    if (totals.unsent > 0) why.push_back(std::to_string(totals.unsent) + " not accepted by the end");
    const std::uint64_t leftOut = totals.withoutTime + totals.refused + totals.queueFull + totals.unsent;
    if (leftOut > 0) {
        line += ", " + std::to_string(leftOut) + " left out (";
        for (std::size_t k = 0; k < why.size(); ++k) line += (k > 0 ? ", " : "") + why[k];
        line += ")";
    }
    // Beacons without a reception time count as left out but do not make the share incomplete: 1
    // without time and no other losses still gives complete true.
    complete = totals.refused + totals.queueFull + totals.unsent == 0;
    if (!complete && !totals.lastFailure.empty()) line += "; last: " + totals.lastFailure;
    return line;
}

}  // namespace qav1
