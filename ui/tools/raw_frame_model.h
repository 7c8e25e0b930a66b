#pragma once

#include "frame_buffer.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace qav1 {

// What byte b (1..253) of a beacon frame is: the entries whose fields take it, or the part
// of the frame it belongs to, as a line of text.
QString FrameByteName(int byte);

// A 253-byte frame as a hex dump: 16 bytes a row, the row's first byte number in the
// vertical header, the bytes in hex in columns 0..15 and as printable characters in
// columns 16..31 ("." for any other byte). Bytes are numbered from 1, as the frame layout
// numbers them. The bytes of one entry's field can be highlighted.
class RawFrameModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kBytesPerRow = 16;
    static constexpr int kFrameBytes = kBeaconSlots;
    static constexpr int kRows = (kFrameBytes + kBytesPerRow - 1) / kBytesPerRow;
    // The frame byte a cell shows, in every column.
    static constexpr int kByteRole = Qt::UserRole;

    explicit RawFrameModel(QObject* parent = nullptr);

    // The frame to show; an empty span shows no bytes.
    void SetFrame(std::span<const std::uint8_t> frame);
    bool HasFrame() const { return hasFrame_; }

    // Highlights the bytes of entry k's field; 0 highlights none.
    void HighlightEntry(int entry);
    bool IsHighlighted(int byte) const;

    // The byte number a cell shows, or 0 for a cell past the frame's end.
    static int ByteAt(const QModelIndex& index);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::array<std::uint8_t, kFrameBytes> bytes_{};
    bool hasFrame_ = false;
    int firstHighlighted_ = 0;
    int lastHighlighted_ = -1;
};

}  // namespace qav1
