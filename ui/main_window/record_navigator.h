#pragma once

#include <QScrollBar>

namespace qav1 {

// The record navigator: a horizontal scroll bar that also takes the keyboard.
// Left and Right step one record, Page Up and Page Down ten, Home and End go to the first
// and the last record; a click in the track still steps one record.
class RecordNavigator : public QScrollBar {
    Q_OBJECT

public:
    static constexpr int kRecordsPerPage = 10;

    explicit RecordNavigator(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace qav1
