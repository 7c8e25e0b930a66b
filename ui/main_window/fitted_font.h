#pragma once

#include <QFont>
#include <QString>

class QLabel;

namespace qav1 {

// The narrowest a font is set to make a text fit its box: below this the glyphs become
// too thin to tell apart, and a box shows its text cut with an elision mark instead.
inline constexpr int kNarrowestStretch = 40;

// The text's width in pixels, rounded up, with the font given.
int TextWidth(const QFont& font, const QString& text);

// Whether the text takes no more than room pixels in the font.
bool TextFits(const QFont& font, const QString& text, int room);

// The font for a text in a box with room pixels: base itself where the text fits, else
// base set narrower, as little as the text needs; where even kNarrowestStretch is too
// wide, the font at kNarrowestStretch (the box then has to cut the text).
QFont NarrowedFont(const QFont& base, const QString& text, int room);

// Sets the label's font to base, narrowed where the label's visible text (trailing
// spaces do not show) needs it to fit the label's width.
void FitLabel(QLabel& label, const QFont& base);

}  // namespace qav1
