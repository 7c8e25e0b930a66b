#pragma once

#include <QWidget>

class QRect;
class QScrollArea;

namespace qav1 {

// The Board Layout window: one fixed-size picture of the satellite's board stack. On a
// screen too small for it, the window is as large as the screen allows and the picture
// scrolls inside it. Esc closes it.
class LayoutWindow : public QWidget {
    Q_OBJECT

public:
    explicit LayoutWindow(QWidget* parent = nullptr);

    // Fixes the window's size: the picture's whole area where the available area of a
    // screen holds it, else as much as it holds.
    void FitInto(const QRect& available);

    QScrollArea* Scroller() const { return scroller_; }

private:
    QScrollArea* scroller_ = nullptr;
    QWidget* canvas_ = nullptr;
};

}  // namespace qav1
