#include "secondary_windows.h"

#include "info_window.h"
#include "layout_window.h"
#include "window_style.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qav1 {
namespace {

// Centres a window of the size it was given on the owner's screen.
void CentreOnScreen(QWidget& window, const QWidget* owner)
{
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    window.move(CentredWithin(window.frameGeometry().size(), screen->availableGeometry()));
}

// Shows the window held in slot, creating and centring it first when there is none.
template <typename Window>
Window* ShowOne(QPointer<Window>& slot, QWidget* owner)
{
    if (slot.isNull()) {
        slot = new Window(owner);
        slot->setAttribute(Qt::WA_DeleteOnClose);
        CentreOnScreen(*slot, owner);
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

}  // namespace

InfoWindow* SecondaryWindows::ShowInfo() { return ShowOne(info_, owner_); }

LayoutWindow* SecondaryWindows::ShowLayout() { return ShowOne(layout_, owner_); }

InfoWindow* SecondaryWindows::Info() const { return info_; }

LayoutWindow* SecondaryWindows::Layout() const { return layout_; }

void SecondaryWindows::CloseAll()
{
    if (!info_.isNull())
        info_->close();
    if (!layout_.isNull())
        layout_->close();
}

}  // namespace qav1
