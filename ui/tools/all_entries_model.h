#pragma once

#include "entry_statistics.h"
#include "record_model.h"
#include "render_locale.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>

#include <array>

namespace qav1 {

// The 148 entries of the record on display, one row each: number, trimmed label, value
// as the main window renders it, unit, minimum, maximum and mean over the capture in the
// Fixed2 rendering, and the bytes of the entry's field in the frame.
class AllEntriesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Number, Label, Value, Unit, Minimum, Maximum, Mean, Bytes, ColumnCount };

    // What the columns sort by: numbers for the numeric columns (no value last), the text
    // for the others.
    static constexpr int kSortRole = Qt::UserRole;
    // The entry number of a row, in every column.
    static constexpr int kEntryRole = Qt::UserRole + 1;

    explicit AllEntriesModel(RenderLocale locale, QObject* parent = nullptr);

    // The record whose values the rows show; nullptr shows no values.
    void SetRecord(const TelemetryRecord* record);

    // The capture's statistics; nullptr shows none.
    void SetStatistics(const CaptureStatistics* statistics);

    // Row of entry k.
    static int RowOf(int entry) { return entry - kFirstEntry; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static constexpr std::size_t kRows = kLastEntry - kFirstEntry + 1;

    QString Text(int row, int column) const;
    QVariant SortKey(int row, int column) const;

    RenderLocale locale_;
    std::array<QString, kRows> values_{};
    std::array<double, kRows> numbers_{};
    bool hasRecord_ = false;
    CaptureStatistics statistics_{};
    bool hasStatistics_ = false;
};

// The rows whose trimmed label holds the filter text (ignoring case), or whose number
// begins with it; sorts numbers numerically with no value last.
class EntryFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit EntryFilterModel(QObject* parent = nullptr);

    void SetFilterText(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString filter_;
};

}  // namespace qav1
