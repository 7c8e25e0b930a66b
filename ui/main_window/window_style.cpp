#include "window_style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qav1 {

namespace {

const QString kPreferredFamily = QStringLiteral("MS Sans Serif");

bool HasPreferredFamily()
{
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
    return QPoint(std::max(placed.left(), available.left()), std::max(placed.top(), available.top()));
}

void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    if (!window.isVisible()) window.adjustSize();
    window.move(CentredWithin(window.frameGeometry().size(), screen->availableGeometry()));
}

}  // namespace qav1
