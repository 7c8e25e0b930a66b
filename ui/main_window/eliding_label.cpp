/*
 * Paints a label's plain text on one line and cuts it at the right end with an elision mark when
 * it is wider than the contents rect less the margin at each side. VisibleText drops trailing
 * whitespace, and ShownText measures that against the room. IsElided compares the two texts. Both
 * the tooltip in event and the painting in paintEvent go through ShownText, so the tooltip appears
 * exactly when the painted text is cut.
 */
#include "eliding_label.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace qav1 {

QString ElidingLabel::VisibleText() const
{
    const QString whole = text();
    qsizetype end = whole.size();
    while (end > 0 && whole.at(end - 1).isSpace()) --end;
    return whole.first(end);
}

QString ElidingLabel::ShownText() const
{
    const QString visible = VisibleText();
    const QFontMetricsF metrics(font());
    // This is the same room paintEvent draws into: the contents width less the margin at both
    // sides.
    const int room = contentsRect().width() - 2 * margin();
    return metrics.horizontalAdvance(visible) <= room ? visible : metrics.elidedText(visible, Qt::ElideRight, room);
}

bool ElidingLabel::IsElided() const { return ShownText() != VisibleText(); }

bool ElidingLabel::event(QEvent* event)
{
    // A label cut short names its whole text, unless it was given a tooltip of its own.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && IsElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), VisibleText(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    // Rich text and pixmaps are left to QLabel as they are; only plain text is cut here.
    if (textFormat() == Qt::RichText || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    // Takes the colour from the role's disabled group when the label is disabled, as QLabel would.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.drawText(room, int(alignment() | Qt::TextSingleLine), ShownText());
}

}  // namespace qav1
