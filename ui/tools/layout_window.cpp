#include "layout_window.h"

#include "svg_picture.h"
#include "window_style.h"

#include <QAction>
#include <QPalette>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qav1 {
namespace {

// A fully transparent icon: the window shows none of its own.
QIcon NoIcon()
{
    QPixmap transparent(16, 16);
    transparent.fill(Qt::transparent);
    return QIcon(transparent);
}

void MakeWhite(QWidget& widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

}  // namespace

LayoutWindow::LayoutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Layout"));
    setWindowTitle(QStringLiteral("Board Layout"));
    setWindowIcon(NoIcon());
    MakeWhite(*this);

    // The window's whole area at its full size; it scrolls where the window must be smaller.
    canvas_ = new QWidget;
    canvas_->setObjectName(QStringLiteral("Canvas"));
    MakeWhite(*canvas_);
    canvas_->setFixedSize(Px(12240), Px(5715));
    // Shown at its natural size: the element is exactly as large as the drawing.
    auto* picture = new SvgPicture(QStringLiteral(":/qav1/tools/board-layout.svg"), canvas_);
    picture->setObjectName(QStringLiteral("Picture"));
    picture->setGeometry(QRect(QPoint(Px(120), Px(120)), picture->sizeHint()));

    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("Scroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidget(canvas_);
    MakeWhite(*scroller_->viewport());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller_);
    setFixedSize(canvas_->size());

    auto* close = new QAction(this);
    close->setObjectName(QStringLiteral("CloseAction"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

void LayoutWindow::FitInto(const QRect& available)
{
    setFixedSize(FittedSize(*this, canvas_->size(), available));
}

}  // namespace qav1
