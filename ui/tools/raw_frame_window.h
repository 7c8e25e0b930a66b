#pragma once

#include "raw_frame_model.h"
#include "record_model.h"

#include <QWidget>

class QLabel;
class QTableView;

namespace qav1 {

// "Raw Frame": the 253 bytes of the record on display as the reader unescaped them, as a
// hex dump with the printable characters beside it. Hovering a byte names what it is; the
// bytes of the entry chosen in "All Entries" are highlighted.
class RawFrameWindow : public QWidget {
    Q_OBJECT

public:
    explicit RawFrameWindow(QWidget* parent = nullptr);

    // Shows the frame of record k (0: none); an empty frame when none was kept for it. The
    // record, when given, names its reception time.
    void ShowFrame(int k, std::span<const std::uint8_t> frame, const TelemetryRecord* record = nullptr);

    // Highlights the bytes of entry k's field (0: none).
    void HighlightEntry(int entry);

    // The line under the dump: what the byte under the mouse is.
    QString HoverText() const;

    QTableView* Dump() const { return dump_; }
    QLabel* ReceptionTime() const { return receptionTime_; }
    RawFrameModel& Model() { return model_; }

private:
    void CreateControls();

    RawFrameModel model_;
    QLabel* record_ = nullptr;
    QLabel* receptionTime_ = nullptr;
    QTableView* dump_ = nullptr;
    QLabel* hover_ = nullptr;
};

}  // namespace qav1
