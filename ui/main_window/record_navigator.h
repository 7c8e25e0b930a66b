#pragma once

#include <QList>
#include <QScrollBar>

class QAction;

namespace qav1 {

// The record navigator: a horizontal scroll bar that also takes the keyboard.
// Left and Right step one record, Page Up and Page Down ten, Home and End go to the first
// and the last record; a click in the track still steps one record. With the focus, it
// shows a focus mark around itself.
//
// Its step commands do the same wherever the focus is in the window they are added to:
// previous and next record (Alt+Left, Alt+Right), first and last (Alt+Home, Alt+End).
// They are enabled with the navigator.
class RecordNavigator : public QScrollBar {
    Q_OBJECT

public:
    static constexpr int kRecordsPerPage = 10;

    explicit RecordNavigator(QWidget* parent = nullptr);

    // Previous, next, first and last record, in that order.
    const QList<QAction*>& StepActions() const { return stepActions_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateStepActions();
    // Moves by steps records, towards the end for a positive count; whole moves to the
    // first (negative) or the last (positive) record.
    void Step(int steps, bool whole = false);

    QList<QAction*> stepActions_;
};

}  // namespace qav1
