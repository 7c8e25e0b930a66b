#pragma once

#include "ordered_batch_writer.h"
#include "record_model.h"

#include <QIODevice>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qav1 {

// Renders the lines of one export format. Each rendering thread works with a copy of its
// own, so a renderer may keep state (the day it rendered last, texts of recent numbers).
class FormatRenderer {
public:
    virtual ~FormatRenderer() = default;
    virtual std::unique_ptr<FormatRenderer> Copy() const = 0;

    // The bytes before the first record's line (the CSV header); none by default.
    virtual std::string Header() const { return {}; }

    // Appends the record's line to out.
    virtual void Append(LineBlock& out, const TelemetryRecord& record) = 0;

    // Appends to out only the parts of line (the header or a record's line, as this
    // renderer wrote them) that a span of some entries keeps: the times and the fields of
    // entries, value entries in entry order. False for a format that cannot be cut so.
    virtual bool AppendEntriesOnly(std::string& out, std::string_view line, const std::vector<int>& entries) const;
};

// The fields of a line whose every field ends in separator, the last one up to the line's end.
std::vector<std::string_view> SeparatedFields(std::string_view line, char separator);

// A writer of the format's lines to device, the header written first: records given to
// it are rendered on renderThreads threads (0: as many as suit this machine), each with a
// copy of renderer, and written in their order, in large blocks.
std::unique_ptr<OrderedBatchWriter> MakeFormatWriter(QIODevice& device, const FormatRenderer& renderer,
                                                     int renderThreads = 0);

}  // namespace qav1
