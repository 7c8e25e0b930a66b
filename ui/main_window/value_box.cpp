#include "value_box.h"

#include "fitted_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace qav1 {
namespace {

// The gap a line edit keeps between its border and its text, on either side.
constexpr int kTextMargin = 2;

}  // namespace

ValueBox::ValueBox(QWidget* parent) : QLineEdit(parent), base_(font())
{
    setReadOnly(true);
    // A value can be selected and copied with the mouse; the Tab key passes it by.
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QLineEdit::textChanged, this, [this] {
        Fit();
        UpdateToolTip();
    });
}

void ValueBox::SetBaseFont(const QFont& font)
{
    base_ = font;
    Fit();
}

void ValueBox::SetUnit(const QString& unit)
{
    unit_ = unit;
    UpdateToolTip();
}

QRect ValueBox::TextRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.marginsRemoved(textMargins()).adjusted(kTextMargin, 0, -kTextMargin, 0);
}

int ValueBox::TextRoom() const { return TextRect().width(); }

void ValueBox::Fit()
{
    const QString whole = text();
    const int room = TextRoom();
    const QFont fitted = NarrowedFont(base_, whole, room);
    if (fitted != font()) setFont(fitted);
    shown_ = TextFits(fitted, whole, room) ? whole
                                           : QFontMetricsF(fitted).elidedText(whole, Qt::ElideRight, room);
    update();
}

void ValueBox::UpdateToolTip()
{
    const QString whole = text();
    setToolTip(whole.isEmpty() || unit_.isEmpty() ? whole : whole + u' ' + unit_);
}

void ValueBox::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    Fit();
}

void ValueBox::paintEvent(QPaintEvent* event)
{
    // A selection is the line edit's own to draw.
    if (hasSelectedText()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    painter.drawText(TextRect(), int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown_);
}

}  // namespace qav1
