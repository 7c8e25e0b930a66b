#pragma once

// What "Follow Capture" and "Connect to TNC" share: a record table that grows while the
// window shows it.

#include "decode_run.h"
#include "record_model.h"

#include <cstdint>

namespace qav1 {

class MainWindow;

// Keeps the decoder marked as reading while records are added, so that an "Open" that
// comes through the reading's events starts nothing.
class ReadingMark {
public:
    ReadingMark(DecoderState& decoder, bool& reading) : decoder_(decoder), reading_(reading)
    {
        decoder_.runInProgress = reading_ = true;
    }
    ~ReadingMark() { decoder_.runInProgress = reading_ = false; }
    ReadingMark(const ReadingMark&) = delete;
    ReadingMark& operator=(const ReadingMark&) = delete;

private:
    DecoderState& decoder_;
    bool& reading_;
};

// Whether the window shows the last of the table's `count` records, or none: taken before
// records are added, it says whether the display moves on to the newest.
bool ShowsLastRecord(const MainWindow& window, std::uint32_t count);

// Shows records that a followed capture or a live link added to the table after `before`:
// the navigator's range and the counter's total grow, the display moves to the newest
// record only when it showed the last one (wasOnLast), and the chart extends.
void ShowAddedRecords(MainWindow& window, const RecordTable& records, std::uint32_t before, bool wasOnLast);

}  // namespace qav1
