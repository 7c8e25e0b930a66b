#pragma once

#include "influx_lines.h"
#include "influx_writer.h"
#include "record_sink.h"

#include <cstdint>
#include <string>

namespace qav1 {

// The sink that sends each decoded record to InfluxDB as a point: the line is rendered as
// the line protocol export renders it and handed to the writer's queue after every
// reader step (a followed capture's or a live link's records within the second they
// came). Finish sends every queued point and tells what became of this run's points.
class InfluxFeedSink final : public RecordSink {
public:
    InfluxFeedSink(InfluxWriter& writer, const std::string& station);

    TelemetryRecord* NextRecord() override { return &record_; }
    void RecordDecoded() override;
    void ReadTo(std::uint64_t bytesRead) override;
    ExportOutcome Finish(const std::string& capturePath, const ExportContext& context) override;

private:
    void Hand();

    InfluxWriter& writer_;
    InfluxLineRenderer renderer_;
    TelemetryRecord record_;
    std::string lines_;
    std::uint64_t count_ = 0;
};

// The counts of a run's points, for its summary: "12 points written, 0 retried, 0 refused",
// with those waiting in the queue and those not queued where there are any.
std::string InfluxCountsText(const InfluxTotals& totals, const std::string& queuePath);

}  // namespace qav1
