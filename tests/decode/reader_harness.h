#pragma once

#include "beacon_filter.h"
#include "capture_reader.h"
#include "frame_buffer.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qav1::testing {

// Reads a whole capture and writes one letter per step: A an accepted frame, R a
// rejected frame, S skipped bytes, E the end. "ASE" is an accepted frame, a skip, the end.
inline std::string StepLetters(CaptureReader& reader, const FrameBuffer& buffer)
{
    const BeaconFilter filter(buffer);
    std::string letters;
    for (;;) {
        const StepOutcome step = reader.ReadStep();
        switch (step.kind) {
        case StepKind::FrameRead: letters += filter.Accepts(step.byteCount, step.closed) ? 'A' : 'R'; break;
        case StepKind::BytesSkipped: letters += 'S'; break;
        case StepKind::EndReached: letters += 'E'; break;
        case StepKind::AwaitingBytes: break;  // a reader that does not follow never waits
        }
        if (reader.AtEnd()) return letters;
    }
}

inline std::string StepLetters(std::span<const std::uint8_t> capture)
{
    FrameBuffer buffer;
    CaptureReader reader(buffer);
    reader.OpenBytes(capture);
    return StepLetters(reader, buffer);
}

}  // namespace qav1::testing
