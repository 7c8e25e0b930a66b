#pragma once

#include <QPointer>

class QWidget;

namespace qav1 {

class InfoWindow;
class LayoutWindow;

// Shows the Info and Board Layout windows modelessly, one instance of each: showing a
// window that is open brings that same window forward; a closed window is discarded, so
// the next showing loads it afresh. The windows are children of the owner (the main
// window) and go with it.
class SecondaryWindows {
public:
    explicit SecondaryWindows(QWidget* owner) : owner_(owner) {}

    InfoWindow* ShowInfo();
    LayoutWindow* ShowLayout();

    // Closes whichever windows are open (the program is ending).
    void CloseAll();

    // The open windows, or nullptr.
    InfoWindow* Info() const;
    LayoutWindow* Layout() const;

private:
    QWidget* owner_;
    QPointer<InfoWindow> info_;
    QPointer<LayoutWindow> layout_;
};

}  // namespace qav1
