/*
 * Holds the four tool windows through guarded pointers and opens each one through Bring, which
 * makes it once, has it deleted on close, fits it to the screen and centres it. The main window's
 * signals drive the rest: a new displayed record goes to FollowRecord, cleared values go to
 * ForgetStatistics, and changed limits go to an open All Entries. displayed_ and selectedEntry_
 * keep their values while the windows are closed, so a new window starts on the current record and
 * highlight. OfferStatistics computes the statistics lazily and caches them in statistics_.
 */
#include "tool_windows.h"

#include "all_entries_window.h"
#include "info_window.h"
#include "layout_window.h"
#include "main_window.h"
#include "raw_frame_window.h"
#include "window_style.h"

#include <QAction>

namespace qav1 {
namespace {

// A window of a fixed size that the screen cannot hold whole is made smaller and scrolls;
// the others ask for their size through their size hint.
void FitFixed(QWidget&, const QRect&) {}
// For a LayoutWindow this overload is an exact match and wins; every other window takes the empty
// QWidget overload.
void FitFixed(LayoutWindow& window, const QRect& available) { window.FitInto(available); }

// The one way a tool window comes up: made the first time (then fitted into the available
// screen and centred there), brought forward every time.
template <typename Window, typename Make>
Window* Bring(QPointer<Window>& slot, Make make)
{
    if (slot.isNull()) {
        slot = make();
        // Closing deletes the window, which nulls the QPointer, so the next Bring makes a new one.
        slot->setAttribute(Qt::WA_DeleteOnClose);
        const QRect available = AvailableArea(*slot);
        // This runs before FitAndCentre, so the layout window's reduced fixed size is already set
        // when the window is placed.
        FitFixed(*slot, available);
        FitAndCentre(*slot, available);
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

template <typename Window>
void CloseIfOpen(const QPointer<Window>& slot)
{
    if (!slot.isNull()) slot->close();
}

}  // namespace

ToolWindows::ToolWindows(MainWindow& window, const RecordSource& records,
                         std::function<bool()> isReading, RenderLocale locale)
    : window_(window), records_(records), isReading_(std::move(isReading)), locale_(std::move(locale))
{
    connect(&window_, &MainWindow::DisplayedRecordChanged, this, &ToolWindows::FollowRecord);
    connect(&window_, &MainWindow::ValueTextsCleared, this, &ToolWindows::ForgetStatistics);
    connect(&window_, &MainWindow::LimitsChanged, this, [this] {
        // A window made later gets the limits when it is made instead.
        if (!allEntries_.isNull()) allEntries_->SetLimits(window_.Limits());
    });
    connect(window_.Actions().allEntries, &QAction::triggered, this, &ToolWindows::ShowAllEntries);
    connect(window_.Actions().rawFrame, &QAction::triggered, this, &ToolWindows::ShowRawFrame);
}

ToolWindows::~ToolWindows() = default;

InfoWindow* ToolWindows::ShowInfo()
{
    return Bring(info_, [this] { return new InfoWindow(&window_); });
}

LayoutWindow* ToolWindows::ShowLayout()
{
    return Bring(layout_, [this] { return new LayoutWindow(&window_); });
}

AllEntriesWindow* ToolWindows::ShowAllEntries()
{
    return Bring(allEntries_, [this] {
        auto* entries = new AllEntriesWindow(locale_, &window_);
        connect(entries, &AllEntriesWindow::ChartRequested, this, &ToolWindows::ChartEntry);
        connect(entries, &AllEntriesWindow::AddToChartRequested, this, [this](int entry) { window_.AddToChart(entry); });
        entries->SetLimits(window_.Limits());
        connect(entries, &AllEntriesWindow::EntrySelected, this, [this](int entry) {
            selectedEntry_ = entry;
            if (!rawFrame_.isNull()) rawFrame_->HighlightEntry(entry);
        });
        // The slot is set inside make, before Bring stores the result, so FollowRecord finds the
        // window open and fills it.
        allEntries_ = entries;
        FollowRecord(displayed_);
        return entries;
    });
}

RawFrameWindow* ToolWindows::ShowRawFrame()
{
    return Bring(rawFrame_, [this] {
        auto* frame = new RawFrameWindow(&window_);
        // A selected entry carries over only while All Entries is open.
        frame->HighlightEntry(allEntries_.isNull() ? 0 : selectedEntry_);
        rawFrame_ = frame;
        FollowRecord(displayed_);
        return frame;
    });
}

void ToolWindows::CloseAll()
{
    CloseIfOpen(info_);
    CloseIfOpen(layout_);
    CloseIfOpen(allEntries_);
    CloseIfOpen(rawFrame_);
}

InfoWindow* ToolWindows::Info() const { return info_; }

LayoutWindow* ToolWindows::Layout() const { return layout_; }

AllEntriesWindow* ToolWindows::AllEntries() const { return allEntries_; }

RawFrameWindow* ToolWindows::RawFrame() const { return rawFrame_; }

void ToolWindows::ChartEntry(int entry)
{
    window_.ChooseEntry(entry, MainWindow::EntryChoice::FromOutside);
}

void ToolWindows::FollowRecord(int k)
{
    displayed_ = k;
    const auto number = static_cast<std::uint32_t>(k);
    TelemetryRecord scratch;
    // The cast matters only for k > 0. scratch lives to the end of this call, which covers both
    // windows' use of record.
    const TelemetryRecord* record = k > 0 ? records_.Find(number, scratch) : nullptr;
    if (!allEntries_.isNull()) {
        allEntries_->ShowRecord(k, record);
        OfferStatistics();
    }
    if (!rawFrame_.isNull()) {
        rawFrame_->ShowFrame(k, k > 0 ? records_.FrameOf(number) : std::span<const std::uint8_t>{},
                             record);
    }
}

void ToolWindows::ForgetStatistics()
{
    statistics_.reset();
    if (!allEntries_.isNull()) allEntries_->SetStatistics(nullptr);
}

void ToolWindows::RecordsChanged()
{
    statistics_.reset();
    if (!allEntries_.isNull()) OfferStatistics();
}

void ToolWindows::OfferStatistics()
{
    // While a capture is being read, nothing is computed and All Entries gets null; a later call
    // after reading stops computes the statistics. Callers must check that All Entries is open,
    // because it is dereferenced here.
    if (statistics_ == nullptr && !isReading_())
        statistics_ = std::make_unique<CaptureStatistics>(ComputeCaptureStatistics(records_));
    allEntries_->SetStatistics(statistics_.get());
}

}  // namespace qav1
