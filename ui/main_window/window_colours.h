#pragma once

#include <QColor>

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

// Sets a box's background and its text colour together, so that no colour scheme can
// leave light text on a light background or dark text on a dark one.
void SetBoxColours(QWidget& box, const QColor& background, const QColor& text);

}  // namespace qav1
