#pragma once

#include "entry_catalogue.h"
#include "entry_limits.h"
#include "record_model.h"
#include "record_source.h"
#include "render_locale.h"
#include "status_line.h"
#include "value_box.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QRadioButton;
class QScrollBar;
class QSettings;

namespace qav1 {

class BottomBar;
class EntryChart;

// The main window's menus and commands, made with the window; the handlers are connected by
// the commands that own them.
struct WindowActions {
    QMenu* fileMenu = nullptr;
    QAction* open = nullptr;
    QAction* follow = nullptr;  // checkable: whether the next "Open" follows its capture
    QAction* openArchive = nullptr;
    QAction* importArchive = nullptr;
    QAction* limits = nullptr;
    QAction* exit = nullptr;
    QMenu* tlmFileMenu = nullptr;
    QAction* writeTlm = nullptr;
    QAction* boardLayout = nullptr;
    QAction* info = nullptr;
    QMenu* viewMenu = nullptr;
    QAction* allEntries = nullptr;
    QAction* rawFrame = nullptr;
    // "View" > the record-stepping commands, whose keys work wherever the focus is.
    QAction* previousRecord = nullptr;
    QAction* nextRecord = nullptr;
    // Step the navigator to the next or previous record with a value outside its limits,
    // or with a red value; enabled while limits are in use.
    QAction* nextOutside = nullptr;
    QAction* previousOutside = nullptr;
    QAction* nextRed = nullptr;
    QAction* previousRed = nullptr;
    // Esc: cancels a run in progress; enabled only while one is.
    QAction* cancelRun = nullptr;
};

// The main window: one record of the table at a time in four group boxes, the chart of
// one chosen entry across all records, the status line, the record counter, the navigator
// and the menu bar. For every control index kFirstControl..kLastControl it holds a
// caption, a value box, a unit label and an entry button; the entries without a row on
// screen, and the two placeholders, keep theirs in hidden controls. It reads the records on
// display through their source (the table's, unless the commands give it another) and
// keeps none.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The window's control indexes: one per entry, with an empty placeholder on either
    // side that no entry fills. Index 0's texts are the TLM report's first, blank line;
    // neither placeholder is ever charted.
    static constexpr int kFirstControl = kFirstEntry - 1;
    static constexpr int kLastControl = kLastEntry + 1;

    MainWindow(const RecordTable& records, RenderLocale locale, QWidget* parent = nullptr);

    // Shows the records of source from now on instead of the table's (the program's
    // commands give the window the records they put on display). The source outlives the
    // window.
    void SetRecordSource(const RecordSource& source) { records_ = &source; }
    const RecordSource& Records() const { return *records_; }

    // Writes every entry's catalogue label into its caption and its unit into its unit
    // label and its value box's tooltip.
    void ApplyCatalogueCaptions();

    // Empties every entry's value box.
    void ClearValueTexts();

    // Shows record slot k in the value boxes; a slot that does not exist yet empties them.
    void ShowRecord(int k);

    // The record the value boxes show; 0 when they show none.
    int DisplayedRecord() const { return displayedRecord_; }

    // The navigator's change: the counter for its position p, then ShowRecord(p) if p > 0.
    void NavigatorChanged();

    // Writes "#<position> / <record count>" into the counter.
    void WriteCounter(int position);

    // How an entry is chosen. ByButton: as the user chooses it, its entry button becomes
    // the window's one chosen button. ButtonsAsTheyStand: the buttons stay as they are (a
    // click has chosen the button already). FromOutside ("All Entries"): an entry with a
    // button as ByButton; for any other, no button stays chosen and no box highlighted,
    // and entries below 4 are never charted: nothing changes for them.
    enum class EntryChoice { ByButton, ButtonsAsTheyStand, FromOutside };

    // Chooses entry i: the chart frame's caption becomes entry i's caption; every value
    // box 0..148 but i's takes the boxes' background (white in a light scheme); for
    // i <= 148, i's box takes the highlight (light yellow) and PlotEntry(i) charts it.
    void ChooseEntry(int i, EntryChoice how = EntryChoice::ByButton);

    // Charts value i of records 1..count; only the value entries are charted. The chart
    // shows all of them.
    void PlotEntry(int i);
    // The same in steps for many records, keepGoing letting the window answer between
    // them (and, answering false, giving up: the chart stays as it was). False when it
    // gave up or the chart was given other rows meanwhile.
    using KeepGoing = std::function<bool()>;
    bool PlotEntry(int i, const KeepGoing& keepGoing);

    // Charts the records that arrived since the charted entry was plotted, keeping the
    // chart's view as the user left it (EntryChart::ExtendRows).
    void ExtendPlot();

    // Ctrl+click on entry i's button: entry i is charted as another series, or taken away
    // from the chart when it is charted beside others (ToggledEntries). The chosen button,
    // the highlight and the chart's caption stay as they are.
    void ToggleChartedEntry(int i);

    // "Add to Chart": entry i is charted as another series, beside those on the chart; an
    // entry charted already, or below 4, changes nothing. False when it is not charted
    // afterwards.
    bool AddToChart(int i);

    // Whether entry i has a choice button in one of the group boxes.
    bool HasChoiceButton(int i) const;

    // Fits the window into a screen's available area and centres it there: its first size
    // where the area holds it, else the size of the area, the page of values and chart
    // scrolling above the bar with the status line, the counter and the navigator.
    void FitInto(const QRect& available);
    // The window's size when it first opens: the page at its least size, the bar and the
    // menu bar.
    QSize FirstSize() const;
    // Takes the window's place, size and maximised state from settings, where an earlier
    // run left them, and leaves them there when the window closes. The settings outlive
    // the window.
    void KeepPlacementIn(QSettings* settings);

    // Shows a capture that was just decoded into count records: the navigator enabled on
    // record 1 (disabled at 0 for no records), the counter, entry 38 chosen, highlighted
    // and charted, and record 1 in the value boxes.
    void ShowDecodedCapture(int count);
    // The same with the chart made in steps (PlotEntry with keepGoing), for many records.
    void ShowDecodedCapture(int count, const KeepGoing& keepGoing);

    // Shows that no capture is open (its reading was cancelled): counter "#0 / 0", the
    // navigator disabled, empty value boxes and an empty chart.
    void ShowNoCapture();

    // Shows how far a run has read its capture: bytesRead of size bytes, or only that it is
    // busy for a size of 0 (a pipe). The first call shows the progress, EndRunProgress
    // hides it again.
    void ShowRunProgress(std::uint64_t bytesRead, std::uint64_t size);
    void EndRunProgress();
    QProgressBar* RunProgress() const { return runProgress_; }

    // Writes a lasting message into the status line, followed by the status note if there
    // is one; path, part of text, may be shortened in its middle to make the rest fit.
    void SetStatusText(const QString& text, const QString& path = {});
    // Writes a message about one action into the status line, for a while.
    void ShowPassingStatus(const QString& text, const QString& path = {});
    // A note that follows every lasting message of the status line in brackets (how many
    // records are outside their limits); empty for none.
    void SetStatusNote(const QString& note);

    // The limits the value boxes and the chart show values against; nullptr for none. The
    // table must stay unchanged until it is replaced. The record on display and the chart
    // are shown against the new limits at once.
    void SetLimits(const LimitsTable* limits);
    const LimitsTable* Limits() const { return limits_; }

    // The capture whose records the window shows: the chart's saved picture is named after it.
    void SetCapturePath(const QString& path);

    // The texts of control index i: its caption, its value box and its unit label.
    QString CaptionText(int i) const;
    QString ValueText(int i) const;
    QString UnitText(int i) const;

    // The controls of control index i.
    QLabel* Caption(int i) const { return captions_.at(Index(i)); }
    qav1::ValueBox* ValueBox(int i) const { return valueBoxes_.at(Index(i)); }
    QLabel* UnitLabel(int i) const { return unitLabels_.at(Index(i)); }
    QRadioButton* EntryButton(int i) const { return entryButtons_.at(Index(i)); }

    // The large box of the "FCPU / IDPU / PIM" group that shows the satellite time: entry
    // 1's value box.
    qav1::ValueBox* TimeBox() const;

    // The group box around the chart, captioned with the charted entry's caption.
    QGroupBox* ChartFrame() const { return chartFrame_; }
    EntryChart* Chart() const { return chart_; }
    // "#<position> / <record count>" beside the status line.
    qav1::ValueBox* Counter() const { return counter_; }
    // The capture's path and the outcome of the last command.
    qav1::StatusLine* StatusLine() const { return statusLine_; }
    // At the right end of the status line: when the record on display was heard.
    qav1::ValueBox* ReceptionTimeBox() const { return receptionTime_; }
    // The quiet hint in the chart's area until the first capture is shown.
    QLabel* FirstStepsHint() const { return firstStepsHint_; }
    // The scroll bar that steps through the records.
    QScrollBar* Navigator() const { return navigator_; }

    // The menus and commands.
    const WindowActions& Actions() const { return actions_; }

signals:
    // The value boxes now show record k; 0 when they were emptied and show no record.
    void DisplayedRecordChanged(int k);
    // The value boxes were emptied for a new capture.
    void ValueTextsCleared();
    // SetLimits gave the window other limits.
    void LimitsChanged();

signals:
    // Local files were dropped on the window: the first is the capture to open.
    void CapturesDropped(const QStringList& paths);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A click with Ctrl on an entry button charts or takes away its entry (ToggleChartedEntry)
    // instead of choosing it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }

    void CreateMenus();
    void CreateRecordMenu();
    void CreateEntryControls(QWidget* client);
    void CreateChartAndStatus(QWidget* client);
    void CreateFirstStepsHint();
    // The hint's quiet text readable on the chart's face.
    void ApplyHintColours();
    void ConnectEvents();
    // Tab goes through the entry buttons as they stand, then the chart and the navigator.
    void SetTabOrder();
    // Drops land anywhere in the window: the controls that would take or refuse them
    // leave them to the window.
    void LeaveDropsToTheWindow();
    // The arrow keys on an entry button: true when the key was taken.
    bool StepsFromEntryButton(QObject* watched, const QKeyEvent& key);
    // ChooseEntry without charting: with the buttons as they stand (highlighting i's box,
    // or none), or with i's button chosen.
    void MarkEntry(int i, bool highlight = true);
    void MarkChosenEntry(int i);
    // No button chosen.
    void ClearChoice();
    // Tab enters the entry buttons at chosen.
    void MakeTabStop(QAbstractButton* chosen);
    // Shows entry i as the chosen one (its button, its box's highlight, the chart's
    // caption) without charting it anew: it is on the chart already.
    void ShowChosen(int i);
    // The status line and the counter on the scheme's face colour, in readable text.
    void ApplyFaceColours();
    // Marks each value box of the record on display that is outside its limits.
    void ApplyLimitMarks();
    // text followed by the status note, if there is one.
    QString WithStatusNote(const QString& text) const;
    // The value boxes in the scheme's colours, the highlighted one on the highlight.
    void ApplyBoxColours();
    // The round entry buttons' indicators readable on the scheme's face.
    void ApplyButtonColours();

    int displayedRecord_ = 0;
    const TableRecords tableRecords_;
    const RecordSource* records_ = &tableRecords_;
    const RenderLocale locale_;
    const LimitsTable* limits_ = nullptr;
    QString statusText_;
    QString statusPath_;
    QString statusNote_;

    std::array<QLabel*, kLastControl + 1> captions_{};
    std::array<qav1::ValueBox*, kLastControl + 1> valueBoxes_{};
    std::array<QLabel*, kLastControl + 1> unitLabels_{};
    std::array<QRadioButton*, kLastControl + 1> entryButtons_{};
    QButtonGroup* choices_ = nullptr;  // the entry buttons on screen: one chosen at most
    bool entrySelected_ = false;       // ChooseEntry has coloured the boxes
    int highlighted_ = -1;             // the box on the highlight, -1 for none

    QGroupBox* chartFrame_ = nullptr;
    EntryChart* chart_ = nullptr;
    qav1::ValueBox* counter_ = nullptr;
    qav1::StatusLine* statusLine_ = nullptr;
    qav1::ValueBox* receptionTime_ = nullptr;
    QLabel* firstStepsHint_ = nullptr;
    QScrollBar* navigator_ = nullptr;
    QFrame* topRule_ = nullptr;
    QWidget* client_ = nullptr;  // the page of values and chart
    BottomBar* bottomBar_ = nullptr;
    QSettings* placement_ = nullptr;  // where the window's place is kept between runs

    QProgressBar* runProgress_ = nullptr;
    WindowActions actions_;

};

}  // namespace qav1
