#pragma once

#include <QFont>
#include <QRect>

class QWidget;

namespace qav1 {

// The windows are laid out in twips; 15 twips make one device-independent pixel.
inline constexpr int kTwipsPerPixel = 15;

constexpr int Px(int twips) { return twips / kTwipsPerPixel; }

// A rectangle given as left, top, width, height in twips.
constexpr QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

// The windows' font: "MS Sans Serif" where the system has it, else the system's
// ordinary sans-serif, at the given point size.
QFont FormFont(double pointSize, bool bold = false);

// The top-left corner that centres a window frame of the given size in the available
// area of a screen; a frame larger than the area starts at the area's top-left corner, so
// that its title bar and menu bar stay on the screen.
QPoint CentredWithin(const QSize& frame, const QRect& available);

// Moves a top-level window to the centre of the screen it is on, never outside the
// screen's available area.
void CentreOnScreen(QWidget& window);

}  // namespace qav1
