#pragma once

#include "frame_buffer.h"
#include "record_model.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace qav1 {

// Temperature of an LM20 sensor from its output voltage; no value above 10.385156 V.
std::optional<double> Lm20Celsius(double volts);

// How an entry's field is read from the frame buffer.
enum class FieldReader : std::uint8_t {
    S32,   // ReadS32, into one of the record's integer fields
    S16,   // ReadS16
    U16,   // ReadU16
    U32,   // ReadU32
    F32,   // ReadF32, widened to a double
    Byte,  // one byte, 0..255
    Bit,   // one bit of a status byte: exactly 0 or 1
};

// One operation of a calibration, applied to the value so far: value op constant, or the
// LM20 transfer function.
enum class CalibrationOp : std::uint8_t { Add, Subtract, Multiply, Divide, Lm20 };

struct CalibrationStep {
    CalibrationOp op = CalibrationOp::Add;
    double constant = 0;
};

inline constexpr int kMaxCalibrationSteps = 4;

// One entry of the frame layout: where its field lies, how it is read and the IEEE double
// operations, in order, that turn the raw value into the stored value.
struct LayoutRow {
    int entry = 0;
    int firstByte = 0;  // frame buffer slot of the field's lowest-order byte
    FieldReader reader = FieldReader::U16;
    int bit = 0;        // for FieldReader::Bit
    int stepCount = 0;
    std::array<CalibrationStep, kMaxCalibrationSteps> steps{};
};

// Bytes a reader takes from the frame.
constexpr int FieldWidth(FieldReader reader)
{
    switch (reader) {
    case FieldReader::S32:
    case FieldReader::U32:
    case FieldReader::F32: return 4;
    case FieldReader::S16:
    case FieldReader::U16: return 2;
    case FieldReader::Byte:
    case FieldReader::Bit: return 1;
    }
    return 0;
}

// The frame layout, one row per entry 1..148 in decode order.
std::span<const LayoutRow> FrameLayout();

// Decodes the accepted frame in the buffer into record, entry by entry in ascending
// order by walking the frame layout table. The record is not cleared first; an entry
// whose step fails (a temperature with no value) stores a quiet NaN, "no value".
void DecodeFrame(const FrameBuffer& buffer, TelemetryRecord& record);

// Decodes entry k (1..148) alone into record, exactly as DecodeFrame does; every other
// entry of the record is left as it was. Nothing for a number that is no entry.
void DecodeOneEntry(const FrameBuffer& buffer, int entry, TelemetryRecord& record);

}  // namespace qav1
