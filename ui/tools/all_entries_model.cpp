/*
 * Presents every catalogue entry as one table row, keeping per-row value texts, numbers and limit
 * classes in arrays indexed by row (entry minus kFirstEntry), while the statistics are indexed by
 * entry number. SetRecord, SetLimits and SetStatistics refresh that state and emit dataChanged
 * over only the columns they affect. data() routes each role to Text, ToolTip, SortKey or
 * LimitColour. Limit classes need both the record copy and the limits table, so ClassifyRecord
 * reruns after either changes. EntryFilterModel sits on top, filtering on the Number and Label
 * texts and sorting by kSortRole.
 */
#include "all_entries_model.h"

#include "entry_catalogue.h"
#include "frame_map.h"
#include "limit_marks.h"
#include "renderings.h"

#include <cmath>

namespace qav1 {
namespace {

// headerData indexes this by section, so the titles must stay in the order of the Column enum.
const std::array<QString, AllEntriesModel::ColumnCount> kHeaders = {
    QStringLiteral("Entry"),   QStringLiteral("Label"),   QStringLiteral("Value"), QStringLiteral("Unit"),
    QStringLiteral("Limit"),   QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("Mean"),
    QStringLiteral("Bytes"),
};

// The limit column names the class and the limit crossed: "▲ red high 8.4".
QString ClassShortWords(LimitClass c)
{
    switch (c) {
    case LimitClass::Inside: return QStringLiteral("inside");
    case LimitClass::RedLow: return QStringLiteral("red low");
    case LimitClass::YellowLow: return QStringLiteral("yellow low");
    case LimitClass::YellowHigh: return QStringLiteral("yellow high");
    case LimitClass::RedHigh: return QStringLiteral("red high");
    }
    return {};
}

const CatalogueEntry& Catalogue(int entry) { return EntryCatalogue().at(static_cast<std::size_t>(entry)); }

// The size is passed explicitly, so the view need not end in a terminating zero.
QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "29..32" for a field, "198" for one byte, "195 bit 0" for a status flag.
QString BytesText(int entry)
{
    const FieldBytes bytes = EntryFieldBytes(entry);
    // A non-negative bit marks a status flag and takes precedence over the byte range; otherwise
    // equal first and last bytes mean a single byte.
    if (bytes.bit >= 0) return QStringLiteral("%1 bit %2").arg(bytes.first).arg(bytes.bit);
    if (bytes.first == bytes.last) return QString::number(bytes.first);
    return QStringLiteral("%1..%2").arg(bytes.first).arg(bytes.last);
}

// The clocks show as the main window shows them, as a date and as days and time; their
// unit of raw seconds does not apply.
bool IsClock(int entry)
{
    const DisplayClass shown = Catalogue(entry).displayClass;
    return shown == DisplayClass::SatelliteTime || shown == DisplayClass::Elapsed;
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

// The record is copied into record_ before ClassifyRecord, which reads that copy. Without a
// record, each value text is empty and each number is NaN, which SortKey reports as no value. The
// signal spans Value through Limit, which includes Unit between them.
void AllEntriesModel::SetRecord(const TelemetryRecord* record)
{
    hasRecord_ = record != nullptr;
    record_.reset();
    if (record) record_ = *record;
    for (const int k : Entries()) {
        const auto row = static_cast<std::size_t>(RowOf(k));
        values_[row] = record ? EntryText(*record, k, locale_) : QString();
        numbers_[row] = record ? EntryValue(*record, k) : std::nan("");
    }
    ClassifyRecord();
    emit dataChanged(index(0, Value), index(rowCount() - 1, Limit));
}

// Only the pointer is kept. Reclassifying here lets a new table recolour the record already shown
// without a fresh SetRecord.
void AllEntriesModel::SetLimits(const LimitsTable* limits)
{
    limits_ = limits;
    ClassifyRecord();
    emit dataChanged(index(0, Value), index(rowCount() - 1, Limit));
}

// A class is computed only when both a table and a record copy exist; otherwise every row is
// Inside, which LimitText and SortKey still hide behind their own checks.
void AllEntriesModel::ClassifyRecord()
{
    for (const int k : Entries()) {
        classes_[static_cast<std::size_t>(RowOf(k))] =
            limits_ && record_ ? limits_->Classify(*record_, k) : LimitClass::Inside;
    }
}

// The text is empty when there is no table, the entry has no limits, or no record is shown. An
// outside class puts its mark before the words and the crossed limit, read from the entry's limit
// for that class, after them.
QString AllEntriesModel::LimitText(int row) const
{
    const int entry = row + kFirstEntry;
    if (limits_ == nullptr || !limits_->Of(entry).Any() || !hasRecord_) return {};
    const LimitClass c = classes_[static_cast<std::size_t>(row)];
    if (c == LimitClass::Inside) return ClassShortWords(c);
    return LookOf(c).mark + u' ' + ClassShortWords(c) + u' ' + LimitNumberText(*limits_->Of(entry).LimitOf(c));
}

// Only the value and limit cells are coloured; an invalid colour becomes an empty QVariant, so the
// view keeps its own palette.
QVariant AllEntriesModel::LimitColour(int row, int column, bool background) const
{
    if (column != Value && column != Limit) return {};
    const LimitLook look = LookOf(classes_[static_cast<std::size_t>(row)]);
    const QColor& colour = background ? look.background : look.text;
    return colour.isValid() ? QVariant(colour) : QVariant();
}

// The statistics are copied, so the pointer need not outlive the call; a null pointer stores
// defaults that hasStatistics_ keeps hidden.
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

// statistics_ is indexed by entry number while the other arrays use the row, so the entry is
// derived first.
QString AllEntriesModel::Text(int row, int column) const
{
    const int entry = row + kFirstEntry;
    const EntryStatistics& stats = statistics_[static_cast<std::size_t>(entry)];
    switch (column) {
    case Number: return QString::number(entry);
    case Label: return FromUtf8(Catalogue(entry).label).trimmed();
    case Value: return values_[static_cast<std::size_t>(row)];
    case Unit: return FromUtf8(Catalogue(entry).unit);
    case Limit: return LimitText(row);
    // A statistic with no value renders as the empty text.
    case Minimum: return hasStatistics_ ? StatisticText(entry, stats.minimum) : QString();
    case Maximum: return hasStatistics_ ? StatisticText(entry, stats.maximum) : QString();
    case Mean: return hasStatistics_ ? StatisticText(entry, stats.mean) : QString();
    case Bytes: return BytesText(entry);
    default: return {};
    }
}

// NaN or infinite statistics give the empty text. Satellite time is rounded to whole seconds;
// elapsed time uses lround, so 12.5 becomes 13, and is then narrowed to 32 bits.
QString AllEntriesModel::StatisticText(int entry, double value) const
{
    if (!std::isfinite(value)) return {};
    // A clock's statistics read as the clock does, to the nearest second.
    switch (Catalogue(entry).displayClass) {
    case DisplayClass::SatelliteTime: return SatelliteTimeText(std::round(value), locale_);
    case DisplayClass::Elapsed: return ElapsedText(static_cast<std::int32_t>(std::lround(value)));
    default: return Fixed2Text(value, locale_);
    }
}

// With a table set, the limit cell shows the limits summary even without a record. Only a
// non-empty value or statistic with a non-empty unit, and not a clock, gains a space and the unit.
QString AllEntriesModel::ToolTip(int row, int column) const
{
    const int entry = row + kFirstEntry;
    if (column == Limit) return limits_ != nullptr ? LimitsSummary(limits_->Of(entry)) : QString();
    const QString text = Text(row, column);
    const bool measured = column == Value || column == Minimum || column == Maximum || column == Mean;
    const QString unit = FromUtf8(Catalogue(entry).unit).trimmed();
    if (!measured || text.isEmpty() || unit.isEmpty() || IsClock(entry)) return text;
    return text + u' ' + unit;
}

// The value and statistics columns return doubles, with NaN for no value, so lessThan takes its
// double branch. Number, Limit and Bytes return ints; the rest fall back to their display text.
QVariant AllEntriesModel::SortKey(int row, int column) const
{
    const int entry = row + kFirstEntry;
    const EntryStatistics& stats = statistics_[static_cast<std::size_t>(entry)];
    const double none = std::nan("");
    switch (column) {
    case Number: return entry;
    case Value: return numbers_[static_cast<std::size_t>(row)];
    // Red before yellow before inside before no limits, in a descending order.
    case Limit: {
        if (limits_ == nullptr || !limits_->Of(entry).Any() || !hasRecord_) return 0;
        const LimitClass c = classes_[static_cast<std::size_t>(row)];
        return IsRed(c) ? 3 : IsOutside(c) ? 2 : 1;
    }
    case Minimum: return hasStatistics_ ? stats.minimum : none;
    case Maximum: return hasStatistics_ ? stats.maximum : none;
    case Mean: return hasStatistics_ ? stats.mean : none;
    case Bytes: {
        const FieldBytes bytes = EntryFieldBytes(entry);
        // Orders cells by bit position in the frame: byte 29 gives 232 and byte 195 bit 0 gives
        // 1560. A field that is not a flag adds 0.
        return bytes.first * 8 + std::max(bytes.bit, 0);
    }
    default: return Text(row, column);
    }
}

// Indices past the table answer nothing. kEntryRole gives the same entry in every column, so any
// cell of a sorted, filtered row yields its entry.
QVariant AllEntriesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
    switch (role) {
    case Qt::DisplayRole: return Text(index.row(), index.column());
    // Each cell names its own whole text, a measurement with its unit.
    case Qt::ToolTipRole: return ToolTip(index.row(), index.column());
    case kSortRole: return SortKey(index.row(), index.column());
    case kEntryRole: return index.row() + kFirstEntry;
    case Qt::BackgroundRole: return LimitColour(index.row(), index.column(), true);
    case Qt::ForegroundRole: return LimitColour(index.row(), index.column(), false);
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

// The number must match as a prefix and the label as a case-insensitive substring, both taken from
// the display role. For example, a filter of 12 keeps entries 12 and 120 by number, but not 112.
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
        // In ascending order, a NaN on the left returns false and a NaN on the right returns true,
        // so every value precedes NaN. In descending order both answers flip, and the view's
        // reversal turns that back into NaN last. Two NaNs compare equal.
        if (std::isnan(x) && std::isnan(y)) return false;
        if (std::isnan(x)) return !ascending;
        if (std::isnan(y)) return ascending;
        return x < y;
    }
    // The int keys compare numerically, so entry 9 sorts before entry 10 rather than after it as
    // text would.
    if (a.typeId() == QMetaType::Int) return a.toInt() < b.toInt();
    return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
}

}  // namespace qav1
