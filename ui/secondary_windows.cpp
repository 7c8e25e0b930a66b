#include "secondary_windows.h"

#include "info_window.h"
#include "layout_window.h"
#include "window_style.h"

#include <QWidget>

namespace qav1 {
namespace {

// Shows the window held in slot, creating and centring it first when there is none.
template <typename Window>
Window* ShowOne(QPointer<Window>& slot, QWidget* owner)
{
    if (slot.isNull()) {
        slot = new Window(owner);
        slot->setAttribute(Qt::WA_DeleteOnClose);
        CentreOnScreen(*slot);
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

}  // namespace

InfoWindow* SecondaryWindows::ShowInfo() { return ShowOne(info_, owner_); }

LayoutWindow* SecondaryWindows::ShowLayout() { return ShowOne(layout_, owner_); }

void SecondaryWindows::CloseAll()
{
    if (!info_.isNull())
        info_->close();
    if (!layout_.isNull())
        layout_->close();
}

}  // namespace qav1
