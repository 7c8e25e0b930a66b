#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qav1 {

// What an answer of InfluxDB to a write means for the points sent.
enum class InfluxVerdict {
    Accepted,     // 2xx: every point stored
    PartlyRefused,  // 400 or 422 "partial write": the points named were refused, the others stored
    Refused,      // 400 or 422 otherwise: nothing stored
    TooLarge,     // 413: the body is beyond the server's limit; nothing stored
    TryAgain,     // no answer, 408, 429 or 5xx: nothing stored, may be sent again
    Halt,         // any other answer (401, 403, 404, ...): sending cannot succeed as asked
};

InfluxVerdict VerdictOf(long httpStatus);

// InfluxDB's own message in an answer's body: the "error" (1.x) or "message" (2.x)
// member of its JSON object, or the body itself (its first 1,000 bytes) when it is none.
std::string InfluxMessage(std::string_view body);

// How many points a "partial write" message says were refused: one for each line it
// could not parse, and the "dropped=N" of the rest.
std::uint64_t RefusedCount(std::string_view message);

// The lines of the batch (without their LF) that a message names as not parsed
// ("unable to parse '<line>': ..."), as offsets of their first byte in the batch.
std::vector<std::size_t> NamedLines(std::string_view message, std::string_view batch);

}  // namespace qav1
