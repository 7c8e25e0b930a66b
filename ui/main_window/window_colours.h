#pragma once

#include <QColor>

class QPalette;
class QWidget;

namespace qav1 {

// The contrast the status line's grey must keep with the window's face colour; below it
// the grey gives way to the scheme's own text colour.
inline constexpr double kReadableContrast = 3.0;

// The contrast ratio of two colours, 1 (the same) to 21 (black on white), from their
// relative luminances as the accessibility guidelines define them.
double ContrastRatio(const QColor& a, const QColor& b);

// preferred where it keeps kReadableContrast with background, else fallback.
QColor ReadableOn(const QColor& preferred, const QColor& background, const QColor& fallback);

// Whether a colour scheme is dark: light text on a dark face.
bool IsDarkScheme(const QPalette& scheme);

// The colours of the value boxes in a scheme: every box on its background with its text,
// the chosen entry's box on its highlight. A light scheme keeps white boxes and the light
// yellow highlight; a dark one keeps its own text boxes and a dark amber highlight, each
// with text that reads on it.
struct BoxColours {
    QColor background, text;
    QColor chosenBackground, chosenText;
};
BoxColours BoxColoursFor(const QPalette& scheme);

// The colours of a round choice button's indicator in a scheme: its fill and the dot that
// marks the choice. A light scheme keeps the style's own (both invalid); a dark one gets a
// light fill that stands out from the dark face, with a dark dot on it.
struct IndicatorColours {
    QColor fill, dot;
};
IndicatorColours IndicatorColoursFor(const QPalette& scheme);

// The colour for quiet text (a placeholder, a hint) on a background: the scheme's own
// placeholder colour where it reads there, else a mix of the scheme's text colour and the
// background that does.
QColor QuietTextOn(const QPalette& scheme, const QColor& background);

// Gives the widget's placeholder colour the quiet text of its window's scheme on the
// background, so that placeholders and hints stay readable in a dark scheme too.
void KeepQuietTextReadable(QWidget& widget, const QColor& background);

// Sets a box's background and its text colour together, so that no colour scheme can
// leave light text on a light background or dark text on a dark one.
void SetBoxColours(QWidget& box, const QColor& background, const QColor& text);

}  // namespace qav1
