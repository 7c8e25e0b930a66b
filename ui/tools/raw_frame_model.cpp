/*
 * Presents a beacon frame as a table model and names each byte as text. ByteAt maps any cell, in
 * the hex half or the character half, to a 1-based byte number, and data answers every role from
 * that number, the stored bytes and the highlighted range. SetFrame and HighlightEntry change that
 * state and then report the whole table as changed, so views repaint every cell.
 */
#include "raw_frame_model.h"

#include "entry_catalogue.h"
#include "frame_map.h"

#include <QColor>
#include <QStringList>

#include <algorithm>

namespace qav1 {
namespace {

// The main window's highlight; its text stays black on any palette so that it reads.
const QColor kHighlight(255, 255, 192);
const QColor kHighlightText(0, 0, 0);

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString EntryName(int entry)
{
    const CatalogueEntry& row = EntryCatalogue().at(static_cast<std::size_t>(entry));
    // The parenthesis is left open on purpose: each caller closes it, with or without a bit
    // number.
    return QStringLiteral("%1 (entry %2").arg(FromUtf8(row.label).trimmed()).arg(entry);
}

}  // namespace

QString FrameByteName(int byte)
{
    const QString prefix = QStringLiteral("Byte %1: ").arg(byte);
    // A byte inside a named region is named by that region alone, and no entries are looked up.
    if (const FrameRegion* region = RegionAtByte(byte)) return prefix + FromUtf8(region->name);

    QStringList names;
    int bitsTaken = 0;
    bool flags = false;
    for (const int entry : EntriesAtByte(byte)) {
        const FieldBytes field = EntryFieldBytes(entry);
        // A field with bit >= 0 reads one bit of this byte. For example, flags at bits 0 and 2
        // give bitsTaken 0b101, so bits 1 and 3..7 are listed below as read by no entry.
        if (field.bit >= 0) {
            flags = true;
            bitsTaken |= 1 << field.bit;
            names << EntryName(entry) + QStringLiteral(", bit %1)").arg(field.bit);
        } else {
            names << EntryName(entry) + u')';
        }
    }
    if (names.isEmpty()) return prefix + QStringLiteral("read by no entry");
    // A status byte whose bits are not all flags says which bits no entry reads.
    for (int bit = 0; flags && bit < 8; ++bit)
        if ((bitsTaken & (1 << bit)) == 0) names << QStringLiteral("bit %1 read by no entry").arg(bit);
    return prefix + names.join(QStringLiteral("; "));
}

RawFrameModel::RawFrameModel(QObject* parent) : QAbstractTableModel(parent) {}

void RawFrameModel::SetFrame(std::span<const std::uint8_t> frame)
{
    // A span of any other length, an empty one included, leaves hasFrame_ false. The old bytes
    // stay in bytes_, but data shows no text for them.
    hasFrame_ = frame.size() == bytes_.size();
    if (hasFrame_) std::ranges::copy(frame, bytes_.begin());
    emit dataChanged(index(0, 0), index(kRows - 1, 2 * kBytesPerRow - 1));
}

void RawFrameModel::HighlightEntry(int entry)
{
    const FieldBytes field = entry > 0 ? EntryFieldBytes(entry) : FieldBytes{};
    firstHighlighted_ = field.first;
    // When the field's first byte is not positive, last becomes -1, so no byte passes
    // IsHighlighted.
    lastHighlighted_ = field.first > 0 ? field.last : -1;
    emit dataChanged(index(0, 0), index(kRows - 1, 2 * kBytesPerRow - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

bool RawFrameModel::IsHighlighted(int byte) const { return byte >= firstHighlighted_ && byte <= lastHighlighted_; }

int RawFrameModel::ByteAt(const QModelIndex& index)
{
    if (!index.isValid()) return 0;
    // Both halves map to the same byte through the modulo: row 2, column 19 gives 2*16 + 3 + 1 =
    // 36, as column 3 does. In a 253-byte frame, row 15, column 13 gives 254, so that cell returns
    // 0.
    const int byte = index.row() * kBytesPerRow + index.column() % kBytesPerRow + 1;
    return byte <= kFrameBytes ? byte : 0;
}

int RawFrameModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kRows; }

int RawFrameModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2 * kBytesPerRow; }

QVariant RawFrameModel::data(const QModelIndex& index, int role) const
{
    const int byte = ByteAt(index);
    if (byte == 0) return {};
    const std::uint8_t value = bytes_[static_cast<std::size_t>(byte - 1)];
    const bool hexColumn = index.column() < kBytesPerRow;
    switch (role) {
    case Qt::DisplayRole:
        // Without a frame the cells are blank, but tooltips, highlighting and the byte role still
        // answer.
        if (!hasFrame_) return QString();
        // Hex cells are padded to two uppercase digits, so 10 shows as 0A. Character cells show
        // printable ASCII 0x20..0x7E as itself and "." for anything else.
        if (hexColumn) return QStringLiteral("%1").arg(static_cast<uint>(value), 2, 16, QLatin1Char('0')).toUpper();
        return value >= 0x20 && value <= 0x7E ? QString(QLatin1Char(static_cast<char>(value))) : QStringLiteral(".");
    case Qt::ToolTipRole: return FrameByteName(byte);
    case Qt::BackgroundRole: return IsHighlighted(byte) ? QVariant(kHighlight) : QVariant();
    case Qt::ForegroundRole: return IsHighlighted(byte) ? QVariant(kHighlightText) : QVariant();
    case Qt::TextAlignmentRole: return Qt::AlignCenter;
    case kByteRole: return byte;
    default: return {};
    }
}

QVariant RawFrameModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // A row header gives that row's first byte number, so section 2 shows 33. Character columns
    // get no header text.
    if (orientation == Qt::Vertical) return section * kBytesPerRow + 1;
    return section < kBytesPerRow ? QStringLiteral("+%1").arg(section) : QString();
}

}  // namespace qav1
