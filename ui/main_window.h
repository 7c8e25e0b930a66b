#pragma once

#include "entry_catalogue.h"
#include "record_model.h"
#include "render_locale.h"
#include "value_box.h"

#include <QMainWindow>
#include <QString>

#include <array>

class QAction;
class QButtonGroup;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QRadioButton;
class QScrollBar;

namespace qav1 {

class EntryChart;

// Form1, the main window: one record of the table at a time in four group boxes, the
// chart of one chosen entry across all records, the status line, the record counter, the
// navigator and the menu bar. The window holds a label, value and unit text for every
// entry index 0..149; the entries without a row on screen keep theirs in hidden controls.
// It reads the record table by reference and never copies records.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // The control arrays' indexes: the catalogue's rows.
    static constexpr int kFirstIndex = kFirstCatalogueRow;
    static constexpr int kLastIndex = kLastCatalogueRow;

    Form1(const RecordTable& records, RenderLocale locale, QWidget* parent = nullptr);

    // Label1(i) := catalogue label, then Label2(i) := catalogue unit, for i = 1..148.
    void ApplyCatalogueCaptions();

    // Text1(i) := the empty text for i = 1..148.
    void ClearValueTexts();

    // Text1(i) := the rendering of entry i of record slot k, i = 1..148; a slot that does
    // not exist yet gives empty texts.
    void ShowRecord(int k);

    // The navigator's change: the counter for its position p, then ShowRecord(p) if p > 0.
    void NavigatorChanged();

    // Text2 := "#<position> / <record count>".
    void WriteCounter(int position);

    // Chart caption := Label1(i); every value box 0..148 white but i; for i <= 148 box i
    // light yellow and PlotEntry(i).
    void SelectEntry(int i);

    // Chooses entry i as the user would: Option1(i) becomes its group's chosen button and
    // SelectEntry(i) runs.
    void ChooseEntry(int i);

    // Charts value i of records 1..count; only the value entries are charted.
    void PlotEntry(int i);

    // Charts entry i without choosing it, for an entry chosen outside the group boxes:
    // chart caption := Label1(i) and PlotEntry(i); the highlighted box and the chosen
    // buttons stay as they are. Entries below 4 are never charted: nothing changes.
    void ChartEntry(int i);

    // Whether entry i has a choice button in one of the group boxes.
    bool HasChoiceButton(int i) const;

    // Fits the window into a screen's available area and centres it there. Where the area
    // cannot hold the whole window, the client area scrolls inside a window that fits; on
    // a screen that holds it, the window keeps its size and layout.
    void FitInto(const QRect& available);

    // Shows a capture that was just decoded into count records: the navigator enabled on
    // record 1 (disabled at 0 for no records), the counter, entry 38 chosen, highlighted
    // and charted, and record 1 in the value boxes.
    void ShowDecodedCapture(int count);

    // Shows that no capture is open (it could not be): counter "#0 / 0", the navigator
    // disabled, empty value boxes and an empty chart.
    void ShowNoCapture();

    // Shows how far a run has read its capture: bytesRead of size bytes, or only that it is
    // busy for a size of 0 (a pipe). The first call shows the progress, EndRunProgress
    // hides it again.
    void ShowRunProgress(std::uint64_t bytesRead, std::uint64_t size);
    void EndRunProgress();
    QProgressBar* RunProgress() const { return runProgress_; }

    // Esc: cancels a run in progress; enabled only while one is.
    QAction* CancelRun() const { return cancelRun_; }

    // Text4 := text.
    void SetStatusText(const QString& text);

    // The capture whose records the window shows: the chart's saved picture is named after it.
    void SetCapturePath(const QString& path);

    QString LabelText(int i) const;
    QString ValueText(int i) const;
    QString UnitText(int i) const;

    // The controls, by the names the window gives them.
    QLabel* Label1(int i) const { return label1_.at(Index(i)); }
    ValueBox* Text1(int i) const { return text1_.at(Index(i)); }
    QLabel* Label2(int i) const { return label2_.at(Index(i)); }
    QRadioButton* Option1(int i) const { return option1_.at(Index(i)); }
    QGroupBox* Frame1() const { return frame1_; }
    EntryChart* MSChart1() const { return chart_; }
    ValueBox* Text2() const { return text2_; }
    QLineEdit* Text4() const { return text4_; }
    QScrollBar* HScroll1() const { return hScroll1_; }

    // The menus and commands; the handlers are connected by the commands that own them.
    QMenu* MnuFile() const { return mnuFile_; }
    QMenu* MnuSettings() const { return mnuSettings_; }
    QAction* MenuFileOpen() const { return menuFileOpen_; }
    QAction* MenuFileExit() const { return menuFileExit_; }
    QAction* MenuFileFollow() const { return menuFileFollow_; }
    QAction* WriteTLMFile() const { return writeTlmFile_; }
    QAction* MnuLayout() const { return mnuLayout_; }
    QAction* MnuInfo() const { return mnuInfo_; }
    QMenu* MnuView() const { return mnuView_; }
    QAction* MenuViewAllEntries() const { return menuViewAllEntries_; }
    QAction* MenuViewRawFrame() const { return menuViewRawFrame_; }

signals:
    // The value boxes now show record k; 0 when they were emptied and show no record.
    void DisplayedRecordChanged(int k);
    // The value boxes were emptied for a new capture.
    void ValueTextsCleared();

signals:
    // A single local file was dropped on the window: the capture to open.
    void CaptureDropped(const QString& path);

protected:
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }

    void CreateMenus();
    void CreateEntryControls(QWidget* client);
    void CreateChartAndStatus(QWidget* client);
    void ConnectEvents();
    // The status line and the counter on the scheme's face colour, in readable text.
    void ApplyFaceColours();

    const RecordTable& records_;
    const RenderLocale locale_;

    std::array<QLabel*, kLastIndex + 1> label1_{};
    std::array<ValueBox*, kLastIndex + 1> text1_{};
    std::array<QLabel*, kLastIndex + 1> label2_{};
    std::array<QRadioButton*, kLastIndex + 1> option1_{};

    QGroupBox* frame1_ = nullptr;
    EntryChart* chart_ = nullptr;
    ValueBox* text2_ = nullptr;
    QLineEdit* text4_ = nullptr;
    QScrollBar* hScroll1_ = nullptr;
    QFrame* line1_ = nullptr;
    QWidget* client_ = nullptr;

    QProgressBar* runProgress_ = nullptr;
    QAction* cancelRun_ = nullptr;

    QMenu* mnuFile_ = nullptr;
    QMenu* mnuSettings_ = nullptr;
    QAction* menuFileOpen_ = nullptr;
    QAction* menuFileExit_ = nullptr;
    QAction* menuFileFollow_ = nullptr;
    QAction* writeTlmFile_ = nullptr;
    QAction* mnuLayout_ = nullptr;
    QAction* mnuInfo_ = nullptr;
    QMenu* mnuView_ = nullptr;
    QAction* menuViewAllEntries_ = nullptr;
    QAction* menuViewRawFrame_ = nullptr;
};

}  // namespace qav1
