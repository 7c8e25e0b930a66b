#include "record_navigator.h"

#include <QKeyEvent>

namespace qav1 {

RecordNavigator::RecordNavigator(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void RecordNavigator::keyPressEvent(QKeyEvent* event)
{
    // A scroll bar's own keys run the other way on a horizontal bar and page by its page
    // step, which stays one record as a click in the track steps; the navigator's keys
    // are its own.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    int target = value();
    switch (event->key()) {
    case Qt::Key_Right: target += rightToLeft ? -1 : 1; break;
    case Qt::Key_Left: target += rightToLeft ? 1 : -1; break;
    case Qt::Key_PageDown: target += kRecordsPerPage; break;
    case Qt::Key_PageUp: target -= kRecordsPerPage; break;
    case Qt::Key_Home: target = minimum(); break;
    case Qt::Key_End: target = maximum(); break;
    default: QScrollBar::keyPressEvent(event); return;
    }
    setValue(target);  // kept within the range by the scroll bar
    event->accept();
}

}  // namespace qav1
