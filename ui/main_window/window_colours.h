#pragma once

#include <QColor>

class QPalette;
class QWidget;

namespace qav1 {

// The contrast every text keeps with what it is drawn on (the accessibility guidelines'
// least for ordinary text): a quieter colour below it gives way to the scheme's own text
// colour, or to one nearer to it.
inline constexpr double kReadableContrast = 4.5;

// The contrast a control's edge keeps with the face around it, so that the control can be
// told from the face (the guidelines' least for the parts of a control).
inline constexpr double kVisibleEdgeContrast = 3.0;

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
    // The border drawn around each box where the style's own would not stand out from the
    // face (a dark scheme); invalid for the style's own.
    QColor border;
};
BoxColours BoxColoursFor(const QPalette& scheme);

// The colours of a round choice button's indicator in a scheme: its fill and the dot that
// marks the choice, for the buttons not chosen and for the chosen one. A light scheme
// keeps the style's own (all invalid); a dark one gets a grey fill that stands out from the
// dark face, and the chosen button a white one with a black dot, which stands out from
// the grey ones as well.
struct IndicatorColours {
    QColor fill, dot;
    QColor chosenFill, chosenDot;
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
