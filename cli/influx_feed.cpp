/*
 * Turns the command line into an InfluxDB writer request and starts the writer from it.
 * InfluxRequestFor picks the queue path and copies the options. StartInfluxWriter parses the URL,
 * sizes the queue and picks the token, then calls InfluxWriter::Start; it returns nullptr, with
 * whyNot set, at the first refusal.
 */
#include "influx_feed.h"

#include "derived_output_path.h"

#include <cstdlib>
#include <variant>

namespace qav1 {

namespace {

// Queue size in MiB when none is given; shifted left by 20 it is bytes, so 1024 MiB is 1 GiB.
constexpr std::uint64_t kDefaultQueueMiB = 1024;

}  // namespace

InfluxRequest InfluxRequestFor(const CommandLine& command)
{
    std::string queue;
    if (command.influxQueue) {
        queue = *command.influxQueue;
    } else {
        // With --connect the queue sits next to the recording, or takes the base name "qav1" when
        // nothing is recorded; otherwise it sits next to the first capture.
        queue = DerivedOutputPath(command.connect ? command.record.value_or("qav1") : command.captures.front(),
                                  std::string(".influx-queue"));
    }
    return InfluxRequest{.url = command.influxUrl.value_or(""),
                         .tokenFile = command.influxTokenFile,
                         .queuePath = queue,
                         .queueMiB = command.influxQueueMiB,
                         .waitSeconds = command.influxWaitSeconds,
                         .live = command.follow || command.connect.has_value()};
}

std::unique_ptr<InfluxWriter> StartInfluxWriter(const InfluxRequest& request, InfluxNotice notice, std::string& whyNot)
{
    auto parsed = ParseInfluxUrl(request.url);
    if (const auto* refusal = std::get_if<std::string>(&parsed)) {
        whyNot = *refusal;
        return nullptr;
    }
    InfluxWriterOptions options;
    options.endpoint = std::get<InfluxEndpoint>(std::move(parsed));
    options.queuePath = request.queuePath;
    // 64 MiB << 20 gives 67108864 bytes.
    options.queueLimitBytes = request.queueMiB.value_or(kDefaultQueueMiB) << 20;
    // A batch run waits for room in a full queue; a live run does not.
    options.waitWhenFull = !request.live;
    if (request.waitSeconds) {
        options.drainPatience = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(*request.waitSeconds));
    }
    if (request.tokenFile) {
        auto token = ReadInfluxTokenFile(*request.tokenFile);
        // Index 1 holds the refusal text, index 0 the token.
        if (token.index() == 1) {
            whyNot = std::get<1>(token);
            return nullptr;
        }
        options.endpoint.token = std::get<0>(std::move(token));
    } else if (const char* token = std::getenv(kInfluxTokenVariable); token != nullptr) {
        options.endpoint.token = token;
    }
    return InfluxWriter::Start(std::move(options), std::move(notice), whyNot);
}

}  // namespace qav1
