#pragma once

#include "frame_buffer.h"
#include "record_model.h"

#include <optional>

namespace qav1 {

// Temperature of an LM20 sensor from its output voltage; no value above 10.385156 V.
std::optional<double> Lm20Celsius(double volts);

// Decodes the accepted frame in the buffer into record, entry by entry in ascending
// order by walking the frame layout table. The record is not cleared first; an entry
// whose step fails (a temperature with no value) stores a quiet NaN, "no value".
void DecodeFrame(const FrameBuffer& buffer, TelemetryRecord& record);

}  // namespace qav1
