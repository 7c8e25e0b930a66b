#pragma once

#include "entry_statistics.h"
#include "record_model.h"
#include "record_source.h"
#include "render_locale.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace qav1 {

class AllEntriesWindow;
class InfoWindow;
class LayoutWindow;
class MainWindow;
class RawFrameWindow;

// The tool windows beside the main window, in one place: "Info" and "Board Layout" of the
// menu bar, "All Entries" and "Raw Frame" of the "View" menu. Each is modeless, one
// instance, a child of the main window: showing a window that is open brings that same
// window forward; a closed window is discarded, so the next showing makes it afresh. A new
// window gets the size its contents ask for as far as the available screen holds it (the
// rest scrolls) and is centred there.
//
// "All Entries" and "Raw Frame" follow the record on display, and choosing an entry in
// "All Entries" charts it in the main window and highlights its bytes in "Raw Frame";
// "All Entries" shows the values against the main window's limits. The capture's
// statistics are computed once a capture has been read, the first time "All Entries"
// needs them, and kept until the next "Open" empties the window.
class ToolWindows : public QObject {
    Q_OBJECT

public:
    // records are those on display, with the frames they were decoded from; isReading
    // tells whether the window is reading at the moment.
    ToolWindows(MainWindow& window, const RecordSource& records, std::function<bool()> isReading,
                RenderLocale locale);
    ~ToolWindows() override;

    InfoWindow* ShowInfo();
    LayoutWindow* ShowLayout();
    AllEntriesWindow* ShowAllEntries();
    RawFrameWindow* ShowRawFrame();

    // Closes whichever windows are open (the program is ending).
    void CloseAll();

    // The open windows, or nullptr.
    InfoWindow* Info() const;
    LayoutWindow* Layout() const;
    AllEntriesWindow* AllEntries() const;
    RawFrameWindow* RawFrame() const;

    // The table gained records (a followed capture grew): "All Entries" gets statistics
    // over all of them.
    void RecordsChanged();

    // Charts entry k in the main window: an entry with a choice button is chosen as the
    // user would choose it; any other is charted, and no button stays chosen.
    void ChartEntry(int entry);

private:
    void FollowRecord(int k);
    void ForgetStatistics();
    // Gives "All Entries" the capture's statistics, computing them first when the capture
    // has been read since they were last computed.
    void OfferStatistics();

    MainWindow& window_;
    const RecordSource& records_;
    std::function<bool()> isReading_;
    RenderLocale locale_;

    int displayed_ = 0;
    int selectedEntry_ = 0;
    std::unique_ptr<CaptureStatistics> statistics_;
    QPointer<InfoWindow> info_;
    QPointer<LayoutWindow> layout_;
    QPointer<AllEntriesWindow> allEntries_;
    QPointer<RawFrameWindow> rawFrame_;
};

}  // namespace qav1
