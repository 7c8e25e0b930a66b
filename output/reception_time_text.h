#pragma once

#include "record_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qav1 {

// The text of a reception time, the same in every locale and every export: UTC in ISO
// 8601 with milliseconds, "2023-05-03T07:38:56.077Z", on the proleptic Gregorian
// calendar without leap seconds. A year past 9999 is written with all its digits after a
// "+" (ISO 8601's expanded years): the latest time eight bytes can hold,
// 18446744073709551615 ms, is "+584556019-04-03T14:25:51.615Z".
inline constexpr std::size_t kReceptionTimeMaxChars = 32;

// Written at out (room for kReceptionTimeMaxChars); returns the end.
char* WriteReceptionTime(char* out, std::uint64_t msSince1970);

std::string ReceptionTimeText(std::uint64_t msSince1970);

// The record's reception time as text; empty when it has none.
std::string ReceptionTimeText(const TelemetryRecord& record);

// The title of the reception time's column in the CSV export and in the window.
inline constexpr std::string_view kReceptionTimeTitle = "Reception Time (UTC)";

}  // namespace qav1
