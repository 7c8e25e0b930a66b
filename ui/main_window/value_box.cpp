#include "value_box.h"

#include "fitted_font.h"
#include "limit_marks.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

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

void ValueBox::SetBorderColour(const QColor& colour)
{
    if (colour == border_) return;
    border_ = colour;
    update();
}

void ValueBox::SetUnit(const QString& unit)
{
    unit_ = unit;
    UpdateToolTip();
}

void ValueBox::SetLimitMark(LimitClass limitClass, const QString& note)
{
    if (limitClass == limitClass_ && note == limitNote_) return;
    limitClass_ = limitClass;
    limitNote_ = note;
    Fit();
    UpdateToolTip();
}

QRect ValueBox::MarkRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                               .marginsRemoved(textMargins())
                               .adjusted(kTextMargin, 0, -kTextMargin, 0);
    if (limitClass_ == LimitClass::Inside) return {contents.topLeft(), QSize(0, contents.height())};
    // The mark in the box's own font, whatever font the value is narrowed to.
    const int width = QFontMetrics(base_).horizontalAdvance(LookOf(limitClass_).mark) + kTextMargin;
    return {contents.topLeft(), QSize(std::min(width, contents.width()), contents.height())};
}

QRect ValueBox::TextRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.marginsRemoved(textMargins())
        .adjusted(kTextMargin, 0, -kTextMargin, 0)
        .adjusted(MarkRect().width(), 0, 0, 0);
}

int ValueBox::TextRoom() const { return TextRect().width(); }

void ValueBox::Fit()
{
    const QString whole = text();
    const int room = TextRoom();
    // The box's font always: a value too long for it is cut with an elision mark.
    if (base_ != font()) setFont(base_);
    shown_ = TextFits(base_, whole, room) ? whole : QFontMetricsF(base_).elidedText(whole, Qt::ElideRight, room);
    update();
}

void ValueBox::UpdateToolTip()
{
    const QString whole = text();
    const QString value = whole.isEmpty() || unit_.isEmpty() ? whole : whole + u' ' + unit_;
    setToolTip(limitNote_.isEmpty() ? value : value + u'\n' + limitNote_);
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
    if (border_.isValid() && hasFrame()) {
        painter.setPen(border_);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QColor textColour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    if (limitClass_ != LimitClass::Inside) {
        // The class's background fills the box inside its border; the mark stands before
        // the value in the class's text colour.
        const LimitLook look = LookOf(limitClass_);
        const int border = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, this) : 0;
        painter.fillRect(rect().adjusted(border, border, -border, -border), look.background);
        textColour = look.text;
        painter.setPen(textColour);
        painter.setFont(base_);
        painter.drawText(MarkRect(), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), look.mark);
        painter.setFont(font());
    }
    painter.setPen(textColour);
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    painter.drawText(TextRect(), int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown_);
}

}  // namespace qav1
