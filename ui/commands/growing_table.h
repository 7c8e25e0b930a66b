#pragma once

// What "Follow Capture" and "Connect to TNC" share: a record table that grows while the
// window shows it.

#include "record_model.h"

#include <cstdint>

namespace qav1 {

class MainWindow;

// Whether the window shows the last of the table's `count` records, or none: taken before
// records are added, it says whether the display moves on to the newest.
bool ShowsLastRecord(const MainWindow& window, std::uint32_t count);

// Shows records that a followed capture or a live link added to the table after `before`:
// the navigator's range and the counter's total grow, the display moves to the newest
// record only when it showed the last one (wasOnLast), and the chart extends.
void ShowAddedRecords(MainWindow& window, const RecordTable& records, std::uint32_t before, bool wasOnLast);

}  // namespace qav1
