/*
 * Keeps the All Entries and Raw Frame windows, each made once on request, deleted when closed and
 * placed by PlaceCentred. The main window's displayed-record and cleared-values signals drive
 * FollowRecord and ForgetStatistics. displayed_ and selectedEntry_ outlive the windows, so a new
 * window starts on the current record and highlight. isReading_ is a reference, so each check sees
 * the flag's present value.
 */
#include "view_windows.h"

#include "all_entries_window.h"
#include "main_window.h"
#include "raw_frame_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

namespace qav1 {
namespace {

// Gives a new window the size its contents ask for, as far as the screen has room, and
// centres it on the screen.
void PlaceCentred(QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // For example, a hint of 900x1200 in a room of 1920x1040 gives 900x1040. Without a screen or a
    // valid area, the hint is used as it is and the window is not moved.
    window.resize(room.isValid() ? window.sizeHint().boundedTo(room.size()) : window.sizeHint());
    if (room.isValid()) {
        QRect frame = window.frameGeometry();
        // The frame, title bar included, is centred in the room.
        frame.moveCenter(room.center());
        window.move(frame.topLeft());
    }
}

template <typename Window>
Window* Bring(QPointer<Window>& slot)
{
    // This only shows the window, so the slot must already hold one.
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

}  // namespace

ViewWindows::ViewWindows(MainWindow& window, const RecordTable& records, const RawFrameStore& frames,
                         const bool& isReading, RenderLocale locale)
    : window_(window), records_(records), frames_(frames), isReading_(isReading), locale_(std::move(locale))
{
    connect(&window_, &MainWindow::DisplayedRecordChanged, this, &ViewWindows::FollowRecord);
    connect(&window_, &MainWindow::ValueTextsCleared, this, &ViewWindows::ForgetStatistics);
    connect(window_.AllEntriesAction(), &QAction::triggered, this, &ViewWindows::ShowAllEntries);
    connect(window_.RawFrameAction(), &QAction::triggered, this, &ViewWindows::ShowRawFrame);
}

ViewWindows::~ViewWindows() = default;

AllEntriesWindow* ViewWindows::ShowAllEntries()
{
    if (allEntries_.isNull()) {
        allEntries_ = new AllEntriesWindow(locale_, &window_);
        allEntries_->setAttribute(Qt::WA_DeleteOnClose);
        connect(allEntries_, &AllEntriesWindow::ChartRequested, this, &ViewWindows::ChartEntry);
        connect(allEntries_, &AllEntriesWindow::EntrySelected, this, [this](int entry) {
            selectedEntry_ = entry;
            if (!rawFrame_.isNull()) rawFrame_->HighlightEntry(entry);
        });
        // The slot is set first so that FollowRecord fills the new window. Placing comes after,
        // with the record already shown.
        FollowRecord(displayed_);
        PlaceCentred(*allEntries_);
    }
    return Bring(allEntries_);
}

RawFrameWindow* ViewWindows::ShowRawFrame()
{
    if (rawFrame_.isNull()) {
        rawFrame_ = new RawFrameWindow(&window_);
        rawFrame_->setAttribute(Qt::WA_DeleteOnClose);
        rawFrame_->HighlightEntry(allEntries_.isNull() ? 0 : selectedEntry_);
        FollowRecord(displayed_);
        PlaceCentred(*rawFrame_);
    }
    return Bring(rawFrame_);
}

void ViewWindows::CloseAll()
{
    if (!allEntries_.isNull()) allEntries_->close();
    if (!rawFrame_.isNull()) rawFrame_->close();
}

AllEntriesWindow* ViewWindows::AllEntries() const { return allEntries_; }

RawFrameWindow* ViewWindows::RawFrame() const { return rawFrame_; }

void ViewWindows::ChartEntry(int entry)
{
    if (window_.HasChoiceButton(entry))
        window_.ChooseEntry(entry);
    else
        window_.ChartEntry(entry);
}

void ViewWindows::FollowRecord(int k)
{
    displayed_ = k;
    const auto number = static_cast<std::uint32_t>(k);
    if (!allEntries_.isNull()) {
        allEntries_->ShowRecord(k, k > 0 ? records_.Find(number) : nullptr);
        OfferStatistics();
    }
    if (!rawFrame_.isNull()) {
        rawFrame_->ShowFrame(k, k > 0 ? frames_.Find(number) : std::span<const std::uint8_t>{},
                             k > 0 ? records_.Find(number) : nullptr);
    }
}

void ViewWindows::ForgetStatistics()
{
    statistics_.reset();
    if (!allEntries_.isNull()) allEntries_->SetStatistics(nullptr);
}

void ViewWindows::RecordsChanged()
{
    statistics_.reset();
    if (!allEntries_.isNull()) OfferStatistics();
}

void ViewWindows::OfferStatistics()
{
    // Nothing is computed while reading, and All Entries then gets null. The cache stays until
    // ForgetStatistics or RecordsChanged resets it. Callers check that All Entries is open before
    // calling.
    if (statistics_ == nullptr && !isReading_)
        statistics_ = std::make_unique<CaptureStatistics>(ComputeCaptureStatistics(records_));
    allEntries_->SetStatistics(statistics_.get());
}

}  // namespace qav1
