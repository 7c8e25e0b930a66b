#pragma once

#include "all_entries_model.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QTableView;

namespace qav1 {

// "All Entries": every entry of the record on display in a table that filters as one
// types, sorts by any column and copies its selected rows. Choosing a row (double-click
// or Enter) asks for the entry's chart; moving to a row names its entry for the raw frame.
class AllEntriesWindow : public QWidget {
    Q_OBJECT

public:
    explicit AllEntriesWindow(RenderLocale locale, QWidget* parent = nullptr);

    // Wide enough for every column of the rows' texts, and about 24 rows high.
    QSize sizeHint() const override;

    // Shows record k (0: none) with its values and its reception time; record is nullptr
    // when there is none.
    void ShowRecord(int k, const TelemetryRecord* record);

    // The capture's statistics, or nullptr while there are none (a capture being read).
    void SetStatistics(const CaptureStatistics* statistics);

    // The limits the values are checked against, or nullptr for none; the limit column
    // shows only while there are limits.
    void SetLimits(const LimitsTable* limits);

    // The selected rows as tab-separated text, one line each in the table's order,
    // after a header line of the column titles, the columns shown.
    QString SelectedRowsText() const;

    // Puts SelectedRowsText() on the clipboard (Ctrl+C).
    void CopySelectedRows();

    // The entry of the current row, or 0.
    int CurrentEntry() const;

    // The table's context menu item "Add to Chart", for the current row's entry.
    QAction* AddToChartAction() const { return addToChart_; }

    QLineEdit* FilterBox() const { return filter_; }
    QLabel* ReceptionTime() const { return receptionTime_; }
    QTableView* Table() const { return table_; }
    AllEntriesModel& Model() { return model_; }
    EntryFilterModel& Filter() { return proxy_; }

signals:
    // The user chose entry k to be charted.
    void ChartRequested(int entry);
    // "Add to Chart": the user asked for entry k beside the entries charted.
    void AddToChartRequested(int entry);
    // The current row is now entry k (0: none).
    void EntrySelected(int entry);

protected:
    void changeEvent(QEvent* event) override;
    // Ctrl+C in the table copies whole rows, not the table's current cell.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateActions();
    // The width a column asks for: its contents', a number column's no wider than the
    // widest ordinary value.
    int ColumnWidth(int column) const;
    void FitNumberColumns();
    // The filter's placeholder and the hint readable in the window's scheme.
    void ApplyQuietColours();
    int EntryAt(const QModelIndex& proxyIndex) const;

    AllEntriesModel model_;
    EntryFilterModel proxy_;
    QLabel* record_ = nullptr;
    QLabel* receptionTime_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTableView* table_ = nullptr;
    QAction* addToChart_ = nullptr;
    QLabel* hint_ = nullptr;
};

}  // namespace qav1
