#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qav1::fuzzing {

// Runs one fuzz input through the whole decoding path and checks what came out.
//
// The input is split into two captures (its first byte says where) that run one after the
// other through one decoder state, as two "Open"s in a row do: the frame buffer and the
// record slots carry over from the first run into the second. The state starts each input
// as a newly created one, so an input gives the same result alone or after others. Each
// capture is read from a file, as the program reads it, and each run ends with the CSV
// export rendered in memory, the first under a day.month.year / decimal-comma locale, the
// second under a month/day/year / decimal-point locale.
//
// Returns the empty text when every check holds, else the check that failed.
std::string CheckCaptureInput(std::span<const std::uint8_t> input);

}  // namespace qav1::fuzzing
