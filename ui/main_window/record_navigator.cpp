#include "record_navigator.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace qav1 {
namespace {

// The width of the focus mark's line, in pixels.
constexpr int kFocusMarkWidth = 2;

}  // namespace

RecordNavigator::RecordNavigator(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    CreateStepActions();
}

void RecordNavigator::CreateStepActions()
{
    struct StepCommand {
        const char* name;
        const char* text;
        Qt::Key key;
        int steps;
        bool whole;
    };
    const StepCommand commands[] = {
        {"PreviousRecordAction", "&Previous Record", Qt::Key_Left, -1, false},
        {"NextRecordAction", "&Next Record", Qt::Key_Right, 1, false},
        {"FirstRecordAction", "&First Record", Qt::Key_Home, -1, true},
        {"LastRecordAction", "&Last Record", Qt::Key_End, 1, true},
    };
    for (const StepCommand& command : commands) {
        auto* action = new QAction(QString::fromLatin1(command.text), this);
        action->setObjectName(QString::fromLatin1(command.name));
        action->setShortcut(QKeySequence(Qt::ALT | command.key));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(isEnabled());
        connect(action, &QAction::triggered, this, [this, command] { Step(command.steps, command.whole); });
        stepActions_ << action;
    }
}

void RecordNavigator::Step(int steps, bool whole)
{
    if (!isEnabled()) return;
    if (whole)
        setValue(steps < 0 ? minimum() : maximum());
    else
        setValue(value() + steps);  // kept within the range by the scroll bar
}

void RecordNavigator::keyPressEvent(QKeyEvent* event)
{
    // A scroll bar's own keys run the other way on a horizontal bar and page by its page
    // step, which stays one record as a click in the track steps; the navigator's keys
    // are its own.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Right: Step(rightToLeft ? -1 : 1); break;
    case Qt::Key_Left: Step(rightToLeft ? 1 : -1); break;
    case Qt::Key_PageDown: Step(kRecordsPerPage); break;
    case Qt::Key_PageUp: Step(-kRecordsPerPage); break;
    case Qt::Key_Home: Step(-1, true); break;
    case Qt::Key_End: Step(1, true); break;
    default: QScrollBar::keyPressEvent(event); return;
    }
    event->accept();
}

void RecordNavigator::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus()) return;
    // The style draws no focus frame on a scroll bar: the keyboard's place is marked here,
    // a line of the highlight colour along the four edges.
    QPainter painter(this);
    const QColor mark = palette().color(QPalette::Highlight);
    const int w = kFocusMarkWidth;
    painter.fillRect(0, 0, width(), w, mark);
    painter.fillRect(0, height() - w, width(), w, mark);
    painter.fillRect(0, 0, w, height(), mark);
    painter.fillRect(width() - w, 0, w, height(), mark);
}

void RecordNavigator::changeEvent(QEvent* event)
{
    QScrollBar::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        for (QAction* action : stepActions_) action->setEnabled(isEnabled());
}

}  // namespace qav1
