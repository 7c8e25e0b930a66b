/*
 * Wraps one libcurl easy handle per HttpPoster, so that repeated POSTs to one URL can reuse its
 * connection. The constructor initialises libcurl once per process, then fixes the URL, headers,
 * callbacks, timeouts and allowed protocols. Post only swaps in the body and reads back the status
 * and the answer. Parts holds everything the handle points into (URL, header list, body buffer,
 * error buffer), and it is freed only after the handle.
 */
#include "influx_http.h"

#include <curl/curl.h>

#include <mutex>

namespace qav1 {

namespace {

// The most of an answer's body that is kept: InfluxDB's messages are short.
constexpr std::size_t kLongestBody = 64 * 1024;

// This is the write callback. It reports every byte as taken even when it keeps fewer, because
// returning a different count would make libcurl abort the transfer. At most 64 KiB of the body is
// kept.
std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& body = *static_cast<std::string*>(user);
    const std::size_t bytes = size * count;
    if (body.size() < kLongestBody) body.append(data, std::min(bytes, kLongestBody - body.size()));
    return bytes;
}

// This progress callback runs because NOPROGRESS is 0. Returning 1 once stop is set makes libcurl
// abort, so Post comes back with a failure instead of waiting for the timeout.
int StopWhenAsked(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

void InitialiseOnce()
{
    // call_once ensures curl_global_init runs a single time even when posters are built on several
    // threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct HttpPoster::Parts {
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    std::string body;
    char error[CURL_ERROR_SIZE] = {};
};

// The handle keeps a pointer to stop, so stop must outlive the poster.
HttpPoster::HttpPoster(std::string url, const std::string& token, long timeoutSeconds, const std::atomic<bool>& stop)
    : parts_(new Parts)
{
    InitialiseOnce();
    parts_->url = std::move(url);
    parts_->curl = curl_easy_init();
    parts_->headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    // No "Expect: 100-continue": the body goes at once.
    parts_->headers = curl_slist_append(parts_->headers, "Expect:");
    // The token header is added only when a token is given.
    if (!token.empty()) parts_->headers = curl_slist_append(parts_->headers, ("Authorization: Token " + token).c_str());
    CURL* curl = parts_->curl;
    curl_easy_setopt(curl, CURLOPT_URL, parts_->url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, parts_->headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &parts_->body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, parts_->error);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &StopWhenAsked);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop);
    // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters when several
    // threads post.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Connecting may take 10 seconds at most, and the whole request timeoutSeconds.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
}

HttpPoster::~HttpPoster()
{
    curl_easy_cleanup(parts_->curl);
    curl_slist_free_all(parts_->headers);
    delete parts_;
}

HttpAnswer HttpPoster::Post(std::string_view body)
{
    CURL* curl = parts_->curl;
    parts_->body.clear();
    parts_->error[0] = '\0';
    // POSTFIELDS points at the caller's bytes without copying them. This works because
    // curl_easy_perform finishes before Post returns. The explicit size means the body needs no
    // terminating NUL.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    const CURLcode code = curl_easy_perform(curl);
    HttpAnswer answer;
    // On failure the status stays 0. The detailed error buffer is preferred over the generic code
    // text, and sendCutOff is set only for CURLE_SEND_ERROR.
    if (code != CURLE_OK) {
        answer.failure = parts_->error[0] != '\0' ? parts_->error : curl_easy_strerror(code);
        answer.sendCutOff = code == CURLE_SEND_ERROR;
        return answer;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(parts_->body);
    return answer;
}

}  // namespace qav1
