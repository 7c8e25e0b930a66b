#include "window_style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    if (!window.isVisible()) window.adjustSize();
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

}  // namespace qav1
