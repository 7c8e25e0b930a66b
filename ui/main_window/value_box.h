#pragma once

#include "entry_limits.h"

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QString>

namespace qav1 {

// A read-only single-line box that shows one value. Its text() always holds the whole
// value (the TLM report reads it from there). On screen the box keeps its font; a text
// that does not fit is shown cut with an elision mark, never as a clean-looking part of a
// number. The tooltip gives the whole value followed by its unit. A value outside its limits is painted on its class's
// background with its class's mark before it (LookOf); the text stays the value alone.
class ValueBox : public QLineEdit {
    Q_OBJECT

public:
    explicit ValueBox(QWidget* parent = nullptr);

    // The font the box shows its text in.
    void SetBaseFont(const QFont& font);
    const QFont& BaseFont() const { return base_; }

    // The unit the tooltip names after the value; empty for none.
    void SetUnit(const QString& unit);

    // Marks the value as outside its limits (Inside: not marked); note, naming the limit
    // crossed, follows the value in the tooltip.
    void SetLimitMark(LimitClass limitClass, const QString& note);
    LimitClass LimitMark() const { return limitClass_; }

    // A border of this colour drawn over the style's own, where that one would not stand
    // out from the face around the box; invalid for none.
    void SetBorderColour(const QColor& colour);

    // The pixels across that the text may take inside the border and the margins.
    int TextRoom() const;

    // The text as the box paints it: the whole text, or its elided form.
    const QString& ShownText() const { return shown_; }
    bool IsElided() const { return shown_ != text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect TextRect() const;
    // Where the limit mark stands: at the start of the text's line, before TextRect.
    QRect MarkRect() const;
    void Fit();
    void UpdateToolTip();

    QFont base_;
    QColor border_;
    QString unit_;
    QString shown_;
    LimitClass limitClass_ = LimitClass::Inside;
    QString limitNote_;
};

}  // namespace qav1
