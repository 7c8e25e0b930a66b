#pragma once

#include "entry_limits.h"
#include "entry_statistics.h"
#include "record_model.h"
#include "render_locale.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>

#include <array>
#include <optional>

namespace qav1 {

// The 148 entries of the record on display, one row each: number, trimmed label, value
// as the main window renders it, unit, where the value stands against its limits (when
// limits are given), minimum, maximum and mean over the capture in the Fixed2 rendering
// (the clocks' as the clocks are written), and the bytes of the entry's field in the
// frame. A value outside its limits has its class's colours in the value and limit
// cells, and its mark in the limit cell. Every cell's tooltip is its whole text; a value
// or statistic's names its unit too.
class AllEntriesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Number, Label, Value, Unit, Limit, Minimum, Maximum, Mean, Bytes, ColumnCount };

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

    // The limits the record's values are checked against (which must outlive the model
    // or be replaced); nullptr for none: the limit column is then empty.
    void SetLimits(const LimitsTable* limits);
    bool HasLimits() const { return limits_ != nullptr; }

    // Row of entry k.
    static int RowOf(int entry) { return entry - kFirstEntry; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static constexpr std::size_t kRows = kLastEntry - kFirstEntry + 1;

    QString Text(int row, int column) const;
    QString LimitText(int row) const;
    QString StatisticText(int entry, double value) const;
    QString ToolTip(int row, int column) const;
    QVariant SortKey(int row, int column) const;
    QVariant LimitColour(int row, int column, bool background) const;
    void ClassifyRecord();

    RenderLocale locale_;
    std::array<QString, kRows> values_{};
    std::array<double, kRows> numbers_{};
    std::array<LimitClass, kRows> classes_{};
    std::optional<TelemetryRecord> record_;  // a copy: a record decoded when shown lives nowhere else
    const LimitsTable* limits_ = nullptr;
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
