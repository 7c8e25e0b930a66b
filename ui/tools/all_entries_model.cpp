#include "all_entries_model.h"

#include "entry_catalogue.h"
#include "frame_map.h"
#include "renderings.h"

#include <cmath>

namespace qav1 {
namespace {

const std::array<QString, AllEntriesModel::ColumnCount> kHeaders = {
    QStringLiteral("Entry"), QStringLiteral("Label"),   QStringLiteral("Value"), QStringLiteral("Unit"),
    QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("Mean"),  QStringLiteral("Bytes"),
};

const CatalogueEntry& Catalogue(int entry) { return EntryCatalogue().at(static_cast<std::size_t>(entry)); }

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "29..32" for a field, "198" for one byte, "195 bit 0" for a status flag.
QString BytesText(int entry)
{
    const FieldBytes bytes = EntryFieldBytes(entry);
    if (bytes.bit >= 0) return QStringLiteral("%1 bit %2").arg(bytes.first).arg(bytes.bit);
    if (bytes.first == bytes.last) return QString::number(bytes.first);
    return QStringLiteral("%1..%2").arg(bytes.first).arg(bytes.last);
}

bool IsNumeric(int column)
{
    return column == AllEntriesModel::Number || column == AllEntriesModel::Value ||
           column == AllEntriesModel::Minimum || column == AllEntriesModel::Maximum ||
           column == AllEntriesModel::Mean;
}

}  // namespace

AllEntriesModel::AllEntriesModel(RenderLocale locale, QObject* parent)
    : QAbstractTableModel(parent), locale_(std::move(locale))
{
}

void AllEntriesModel::SetRecord(const TelemetryRecord* record)
{
    hasRecord_ = record != nullptr;
    for (const int k : Entries()) {
        const auto row = static_cast<std::size_t>(RowOf(k));
        values_[row] = record ? EntryText(*record, k, locale_) : QString();
        numbers_[row] = record ? EntryValue(*record, k) : std::nan("");
    }
    emit dataChanged(index(0, Value), index(rowCount() - 1, Value));
}

void AllEntriesModel::SetStatistics(const CaptureStatistics* statistics)
{
    hasStatistics_ = statistics != nullptr;
    statistics_ = statistics ? *statistics : CaptureStatistics{};
    emit dataChanged(index(0, Minimum), index(rowCount() - 1, Mean));
}

int AllEntriesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kRows);
}

int AllEntriesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString AllEntriesModel::Text(int row, int column) const
{
    const int entry = row + kFirstEntry;
    const EntryStatistics& stats = statistics_[static_cast<std::size_t>(entry)];
    switch (column) {
    case Number: return QString::number(entry);
    case Label: return FromUtf8(Catalogue(entry).label).trimmed();
    case Value: return values_[static_cast<std::size_t>(row)];
    case Unit: return FromUtf8(Catalogue(entry).unit);
    // A statistic with no value renders as the empty text.
    case Minimum: return hasStatistics_ ? Fixed2Text(stats.minimum, locale_) : QString();
    case Maximum: return hasStatistics_ ? Fixed2Text(stats.maximum, locale_) : QString();
    case Mean: return hasStatistics_ ? Fixed2Text(stats.mean, locale_) : QString();
    case Bytes: return BytesText(entry);
    default: return {};
    }
}

QVariant AllEntriesModel::SortKey(int row, int column) const
{
    const int entry = row + kFirstEntry;
    const EntryStatistics& stats = statistics_[static_cast<std::size_t>(entry)];
    const double none = std::nan("");
    switch (column) {
    case Number: return entry;
    case Value: return numbers_[static_cast<std::size_t>(row)];
    case Minimum: return hasStatistics_ ? stats.minimum : none;
    case Maximum: return hasStatistics_ ? stats.maximum : none;
    case Mean: return hasStatistics_ ? stats.mean : none;
    case Bytes: {
        const FieldBytes bytes = EntryFieldBytes(entry);
        return bytes.first * 8 + std::max(bytes.bit, 0);
    }
    default: return Text(row, column);
    }
}

QVariant AllEntriesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
    switch (role) {
    case Qt::DisplayRole: return Text(index.row(), index.column());
    case kSortRole: return SortKey(index.row(), index.column());
    case kEntryRole: return index.row() + kFirstEntry;
    case Qt::TextAlignmentRole:
        return IsNumeric(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant AllEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
    return kHeaders.at(static_cast<std::size_t>(section));
}

EntryFilterModel::EntryFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(AllEntriesModel::kSortRole);
}

void EntryFilterModel::SetFilterText(const QString& text)
{
    filter_ = text.trimmed();
    invalidateFilter();
}

bool EntryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (filter_.isEmpty()) return true;
    const QAbstractItemModel* source = sourceModel();
    const QString number = source->index(sourceRow, AllEntriesModel::Number, sourceParent).data().toString();
    const QString label = source->index(sourceRow, AllEntriesModel::Label, sourceParent).data().toString();
    return number.startsWith(filter_) || label.contains(filter_, Qt::CaseInsensitive);
}

bool EntryFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // No value sorts after every value, in both directions of the column's order: the
        // view reverses a descending order, so there no value must come first.
        const bool ascending = sortOrder() == Qt::AscendingOrder;
        if (std::isnan(x) && std::isnan(y)) return false;
        if (std::isnan(x)) return !ascending;
        if (std::isnan(y)) return ascending;
        return x < y;
    }
    if (a.typeId() == QMetaType::Int) return a.toInt() < b.toInt();
    return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
}

}  // namespace qav1
