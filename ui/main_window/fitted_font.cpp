/*
 * Picks a font for a text in a box of given width by narrowing the font's stretch. It returns the
 * base font where the text fits. Otherwise it returns the widest stretch from kNarrowestStretch up
 * to the base's own that fits, or kNarrowestStretch where none does. FitLabel applies this to a
 * label's text without trailing whitespace and to its width less both margins.
 */
#include "fitted_font.h"

#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace qav1 {
namespace {

int StretchOf(const QFont& font)
{
    // An unset stretch counts as Unstretched, so the proportional guess below starts from a real
    // percentage.
    return font.stretch() == QFont::AnyStretch ? int(QFont::Unstretched) : font.stretch();
}

QFont WithStretch(QFont font, int stretch)
{
    font.setStretch(stretch);
    return font;
}

QString VisiblePart(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.first(end);
}

}  // namespace

int TextWidth(const QFont& font, const QString& text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

bool TextFits(const QFont& font, const QString& text, int room) { return TextWidth(font, text) <= room; }

QFont NarrowedFont(const QFont& base, const QString& text, int room)
{
    if (TextFits(base, text, room)) return base;
    const int stretch = StretchOf(base);
    const QFont narrowest = WithStretch(base, std::min(stretch, kNarrowestStretch));
    // A base already at or below the floor, or a text too wide even at the floor, stops here.
    if (stretch <= kNarrowestStretch || !TextFits(narrowest, text, room)) return narrowest;
    // Widths scale with the stretch: start from the proportional guess, then step down
    // past the rounding of the glyph advances.
    const int width = std::max(1, TextWidth(base, text));
    // With stretch 100, a text of 200 px and room 150, the guess is 75, clamped into 40..99. The
    // loop then steps 74, 73 and so on until the text fits.
    int candidate = std::clamp(stretch * room / width, kNarrowestStretch, stretch - 1);
    QFont font = WithStretch(base, candidate);
    while (candidate > kNarrowestStretch && !TextFits(font, text, room)) font = WithStretch(base, --candidate);
    return font;
}

void FitLabel(QLabel& label, const QFont& base)
{
    const int room = label.contentsRect().width() - 2 * std::max(0, label.margin());
    label.setFont(NarrowedFont(base, VisiblePart(label.text()), room));
}

}  // namespace qav1
