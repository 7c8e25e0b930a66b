#pragma once

#include "command_line.h"
#include "influx_writer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qav1 {

// What a command asks of its InfluxDB writer.
struct InfluxRequest {
    std::string url;
    std::optional<std::string> tokenFile;  // none: the environment's INFLUX_TOKEN, if set
    std::string queuePath;
    std::optional<std::uint64_t> queueMiB;
    std::optional<double> waitSeconds;
    bool live = false;  // --follow, --connect: a full queue drops new points at once
};

// The request of qav1-decode with --influx-url: its queue is --influx-queue, or next to
// the first capture (or the recording of a live link), its name ending in ".influx-queue".
InfluxRequest InfluxRequestFor(const CommandLine& command);

// The writer a request asks for; nullptr, with the reason, when the URL, the token file or
// the queue cannot be used.
std::unique_ptr<InfluxWriter> StartInfluxWriter(const InfluxRequest& request, InfluxNotice notice, std::string& whyNot);

}  // namespace qav1
