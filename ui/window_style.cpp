#include "window_style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qav1 {

namespace {

QString FormFontFamily()
{
    static const QString family = [] {
        const QString preferred = QStringLiteral("MS Sans Serif");
        if (QFontDatabase::families().contains(preferred)) return preferred;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

}  // namespace

QFont FormFont(double pointSize, bool bold)
{
    QFont font(FormFontFamily());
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
