#pragma once

#include <QSvgRenderer>
#include <QWidget>

namespace qav1 {

// A picture element showing a drawing stretched to fill the element; sized to the
// drawing's own size, it shows the drawing at its natural size.
class SvgPicture : public QWidget {
    Q_OBJECT

public:
    SvgPicture(const QString& resource, QWidget* parent);

    QSize sizeHint() const override { return renderer_.defaultSize(); }
    bool IsLoaded() const { return renderer_.isValid(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer renderer_;
};

}  // namespace qav1
