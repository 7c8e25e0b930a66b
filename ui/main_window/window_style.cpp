/*
 * Picks the windows' font and sizes and places top-level windows on a screen. FitAndCentre takes
 * the wanted size, FittedSize cuts it to the available area minus the frame allowance, and
 * CentredWithin then places the whole frame, window plus allowance.
 */
#include "window_style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace qav1 {

namespace {

const QString kPreferredFamily = QStringLiteral("MS Sans Serif");

bool HasPreferredFamily()
{
    // Static, so the font database is queried once per process and later calls reuse the answer.
    static const bool has = QFontDatabase::families().contains(kPreferredFamily);
    return has;
}

}  // namespace

QFont FormFont(double pointSize, bool bold)
{
    QFont font = HasPreferredFamily() ? QFont(kPreferredFamily)
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The layout's label widths suit a narrow face; the ordinary sans-serifs of other
    // systems are wider, so they are set semi-condensed to keep the captions whole.
    if (!HasPreferredFamily()) font.setStretch(QFont::SemiCondensed);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QPoint CentredWithin(const QSize& frame, const QRect& available)
{
    QRect placed(QPoint(0, 0), frame);
    placed.moveCenter(available.center());
    // Only left and top are clamped. A 1000-pixel frame in an 800-pixel area at x 0 centres at
    // -100 and is moved to 0, overflowing on the right.
    return QPoint(std::max(placed.left(), available.left()), std::max(placed.top(), available.top()));
}

QRect AvailableArea(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize FrameAllowance(const QWidget& window)
{
    constexpr int kBorderAllowance = 4;
    // Once shown, the real frame is the difference between the frame and client geometries.
    if (window.isVisible()) return window.frameGeometry().size() - window.geometry().size();
    return {2 * kBorderAllowance,
            window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + 2 * kBorderAllowance};
}

QSize FittedSize(const QWidget& window, QSize wanted, const QRect& available)
{
    const QSize room = available.size() - FrameAllowance(window);
    const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
    QSize fitted = wanted;
    // Example: wanted 600×900 with a room of 1000×700 and a bar of 16 becomes 616×700, because the
    // vertical scroll bar widens it.
    if (fitted.height() > room.height()) {
        fitted.setHeight(room.height());
        fitted.rwidth() += bar;
    }
    // Runs after the height cut, so a widened width can still overflow. The horizontal bar adds
    // height, capped at the room.
    if (fitted.width() > room.width()) {
        fitted.setWidth(room.width());
        fitted.setHeight(std::min(fitted.height() + bar, room.height()));
    }
    return fitted;
}

void FitAndCentre(QWidget& window, const QRect& available)
{
    // A window without a layout asks for the size it was given.
    const QSize wanted = window.sizeHint().isValid() ? window.sizeHint() : window.size();
    // No screen gives an invalid area; the window keeps its wanted size and is not moved.
    if (!available.isValid()) {
        window.resize(wanted);
        return;
    }
    window.resize(FittedSize(window, wanted, available));
    // Centring uses the size after resize, with the frame allowance added, so the title bar counts
    // too.
    window.move(CentredWithin(window.size() + FrameAllowance(window), available));
}

}  // namespace qav1
