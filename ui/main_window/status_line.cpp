#include "status_line.h"

#include "fitted_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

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

namespace {

// The path in room pixels: whole where it fits, else its folders shortened in their middle
// before its file name, else the file name shortened in its middle.
QString ShortenedPath(const QString& path, const QFontMetricsF& metrics, qreal room)
{
    if (metrics.horizontalAdvance(path) <= room) return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const qreal nameWidth = metrics.horizontalAdvance(name);
    if (slash >= 0 && nameWidth + metrics.horizontalAdvance(kEllipsis + u'/') <= room) {
        const QString folders = metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, room - nameWidth);
        return (folders.size() > 1 ? folders : kEllipsis + u'/') + name;
    }
    return metrics.elidedText(name, Qt::ElideMiddle, room);
}

}  // namespace

void StatusLine::Fit()
{
    // Always the line's own font: what does not fit is cut, never drawn smaller.
    if (base_ != font()) setFont(base_);
    const QString whole = text();
    const qreal room = TextRect().width();
    const QFontMetricsF metrics(base_);
    const qsizetype at = path_.isEmpty() ? -1 : whole.indexOf(path_);
    if (metrics.horizontalAdvance(whole) <= room) {
        shown_ = whole;
    } else if (at < 0) {
        shown_ = metrics.elidedText(whole, Qt::ElideRight, room);
    } else {
        const QString before = whole.left(at);
        const QString after = whole.mid(at + path_.size());
        const qreal beforeWidth = metrics.horizontalAdvance(before);
        const qreal afterWidth = metrics.horizontalAdvance(after);
        // The path keeps room for its file name, or a third of the line, whatever the words
        // around it need; they are cut at their end instead.
        const QString name = path_.mid(path_.lastIndexOf(u'/') + 1);
        const qreal mark = before.isEmpty() && after.isEmpty() ? 0.0 : metrics.horizontalAdvance(kEllipsis);
        const qreal least = std::min({metrics.horizontalAdvance(path_),
                                      std::max(metrics.horizontalAdvance(kEllipsis + u'/' + name), room / 3.0), room - mark});
        const qreal pathRoom = std::max(least, room - beforeWidth - afterWidth);
        const QString path = ShortenedPath(path_, metrics, pathRoom);
        const qreal rest = room - metrics.horizontalAdvance(path);
        if (beforeWidth + afterWidth <= rest)
            shown_ = before + path + after;
        else if (beforeWidth <= rest)
            shown_ = before + path + metrics.elidedText(after, Qt::ElideRight, rest - beforeWidth);
        else
            shown_ = metrics.elidedText(before, Qt::ElideRight, rest) + path;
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
