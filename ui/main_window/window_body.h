#pragma once

#include <QWidget>

class QFrame;
class QGroupBox;
class QScrollArea;

namespace qav1 {

// The part of the main window that scrolls on a small screen: the value area at its fixed
// place in the top left (the rule under the menu bar, the four group boxes) and, below it,
// the chart's frame, which takes all the room the page has beyond its least size, in both
// directions. The page never gets smaller than the window's first size less its bottom
// bar; a smaller window scrolls it.
class WindowPage : public QWidget {
    Q_OBJECT

public:
    // The least size of the page, in pixels: the value area above the chart at its first size.
    static QSize LeastSize();

    explicit WindowPage(QWidget* parent = nullptr);

    // The rule under the menu bar runs across the whole page; the frame and the chart in it
    // (and what lies over the chart) follow the page's size.
    void Place(QFrame* topRule, QGroupBox* chartFrame, QWidget* chart);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();

    QFrame* topRule_ = nullptr;
    QGroupBox* chartFrame_ = nullptr;
    QWidget* chart_ = nullptr;
};

// The bar at the window's foot, outside the scrolled page, so that the counter and the
// navigator stay in view at any window size: the status line takes the room to their left,
// with the reception time and the run's progress over its right end. A counter too long
// for its first width grows to the left, into the status line.
class BottomBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 31;

    explicit BottomBar(QWidget* parent = nullptr);

    void Place(QWidget* statusLine, QWidget* receptionTime, QWidget* runProgress, QWidget* counter,
               QWidget* navigator);
    // The pixels at the status line's right end that the reception time covers.
    static int ReceptionTimeWidth();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();

    QWidget* statusLine_ = nullptr;
    QWidget* receptionTime_ = nullptr;
    QWidget* runProgress_ = nullptr;
    QWidget* counter_ = nullptr;
    QWidget* navigator_ = nullptr;
};

// The scroll area around the page: the page fills it where the window is large enough,
// and scrolls where it is not.
QScrollArea* CreatePageScroller(WindowPage* page, QWidget* parent);

}  // namespace qav1
