#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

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

// The available area of the screen a window is on, or of the primary screen.
QRect AvailableArea(const QWidget& window);

// What the window manager's frame adds to a top-level window's size. Before the window is
// first shown the frame is not known yet: a title bar of the style's height and a few
// pixels of border stand in for it.
QSize FrameAllowance(const QWidget& window);

// The size for a window whose contents want `wanted`, within the available area: wanted
// itself where it fits, else cut to the area, the contents then scrolling. A scroll bar
// in one direction takes room from the other.
QSize FittedSize(const QWidget& window, QSize wanted, const QRect& available);

// Gives a window the size its contents ask for, as far as the available area holds it,
// and centres it there.
void FitAndCentre(QWidget& window, const QRect& available);

}  // namespace qav1
