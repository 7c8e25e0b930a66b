/*
 * Renders the SVG resource, scaled to the widget's current rectangle, on every repaint.
 */
#include "svg_picture.h"

#include <QPainter>

namespace qav1 {

SvgPicture::SvgPicture(const QString& resource, QWidget* parent) : QWidget(parent), renderer_(resource)
{
}

void SvgPicture::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    renderer_.render(&painter, QRectF(rect()));
}

}  // namespace qav1
