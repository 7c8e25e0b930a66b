#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace qav1 {

// One answer to a POST: the HTTP status (0 when there was none) and the body, or the
// reason no answer came.
struct HttpAnswer {
    long status = 0;
    std::string body;
    std::string failure;  // libcurl's words when status is 0
    // The body could not be sent whole: the server may have closed the connection on a
    // body larger than it takes.
    bool sendCutOff = false;
};

// POSTs bodies to one URL through libcurl, keeping the connection open between them.
// A request gives up after `timeoutSeconds`, or as soon as `stop` is set.
class HttpPoster {
public:
    HttpPoster(std::string url, const std::string& token, long timeoutSeconds, const std::atomic<bool>& stop);
    ~HttpPoster();
    HttpPoster(const HttpPoster&) = delete;
    HttpPoster& operator=(const HttpPoster&) = delete;

    HttpAnswer Post(std::string_view body);

private:
    struct Parts;
    Parts* parts_;
};

}  // namespace qav1
