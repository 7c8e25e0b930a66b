#pragma once

class QBoxLayout;
class QLabel;
class QWidget;

namespace qav1 {

// The top line of a tool window that shows one record: its number at the left and, at the
// right, when it was heard (ReceptionTimeCaption), selectable for copying.
struct RecordHeading {
    QLabel* record = nullptr;
    QLabel* receptionTime = nullptr;
};

// Adds the heading's line to layout; the labels belong to owner.
RecordHeading AddRecordHeading(QWidget* owner, QBoxLayout* layout);

}  // namespace qav1
