#include "layout_window.h"

#include "svg_picture.h"
#include "window_style.h"

#include <QPalette>
#include <QPixmap>

namespace qav1 {
namespace {

// A fully transparent icon: the window shows none of its own.
QIcon NoIcon()
{
    QPixmap transparent(16, 16);
    transparent.fill(Qt::transparent);
    return QIcon(transparent);
}

}  // namespace

LayoutWindow::LayoutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Layout"));
    setWindowTitle(QStringLiteral("Board Layout"));
    setWindowIcon(NoIcon());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    setFixedSize(Px(12240), Px(5715));

    // Shown at its natural size: the element is exactly as large as the drawing.
    auto* picture = new SvgPicture(QStringLiteral(":/qav1/tools/board-layout.svg"), this);
    picture->setObjectName(QStringLiteral("Picture"));
    picture->setGeometry(QRect(QPoint(Px(120), Px(120)), picture->sizeHint()));
}

}  // namespace qav1
