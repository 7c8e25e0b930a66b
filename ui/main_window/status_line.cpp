#include "status_line.h"

#include "fitted_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace qav1 {
namespace {

// The gap a line edit keeps between its border and its text, on either side.
constexpr int kTextMargin = 2;
const QString kEllipsis(QChar(0x2026));

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QLineEdit(parent), base_(font())
{
    setReadOnly(true);
    setFrame(false);
    // Nothing to type and nothing to reach with Tab: the focus stays where the user works.
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(false);
    passing_.setSingleShot(true);
    passing_.setInterval(kPassingTime);
    connect(&passing_, &QTimer::timeout, this, [this] { Show(lastingText_, lastingPath_); });
}

void StatusLine::ShowLasting(const QString& text, const QString& path)
{
    passing_.stop();
    lastingText_ = text;
    lastingPath_ = path;
    Show(text, path);
}

void StatusLine::ReplaceLasting(const QString& text, const QString& path)
{
    lastingText_ = text;
    lastingPath_ = path;
    if (!passing_.isActive()) Show(text, path);
}

void StatusLine::ShowPassing(const QString& text, const QString& path)
{
    Show(text, path);
    passing_.start();
}

void StatusLine::SetBaseFont(const QFont& font)
{
    base_ = font;
    Fit();
}

void StatusLine::Show(const QString& text, const QString& path)
{
    path_ = text.contains(path) ? path : QString();
    setText(text);
    setToolTip(text);
    Fit();
}

QRect StatusLine::TextRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.marginsRemoved(textMargins()).adjusted(kTextMargin, 0, -kTextMargin, 0);
}

void StatusLine::Fit()
{
    const QString whole = text();
    const int room = TextRect().width();
    const qsizetype at = path_.isEmpty() ? -1 : whole.indexOf(path_);
    // What must stand whole: everything but the path, which may shrink to its mark.
    const QString before = at < 0 ? QString() : whole.left(at);
    const QString after = at < 0 ? whole : whole.mid(at + path_.size());
    const QString least = at < 0 ? whole : before + kEllipsis + after;
    const QFont fitted = TextFits(base_, least, room) ? base_ : NarrowedFont(base_, least, room);
    if (fitted != font()) setFont(fitted);
    const QFontMetricsF metrics(fitted);
    if (TextFits(fitted, whole, room)) {
        shown_ = whole;
    } else if (at >= 0 && TextFits(fitted, least, room)) {
        const qreal pathRoom = room - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
        const QString shortened = metrics.elidedText(path_, Qt::ElideMiddle, pathRoom);
        shown_ = before + (shortened.isEmpty() ? kEllipsis : shortened) + after;
    } else {
        shown_ = metrics.elidedText(whole, Qt::ElideRight, room);
    }
    update();
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    Fit();
}

void StatusLine::paintEvent(QPaintEvent* event)
{
    // A selection made from the context menu is the line edit's own to draw.
    if (hasSelectedText()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(TextRect(), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown_);
}

}  // namespace qav1
