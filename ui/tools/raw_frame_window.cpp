/*
 * Builds a window with the record heading, a fixed-width hex dump over its own RawFrameModel, and
 * a line naming the byte under the mouse or at the current cell. ShowFrame passes the frame to the
 * model and then words the heading from k and from whether the model accepted the frame.
 * HighlightEntry goes straight to the model.
 */
#include "raw_frame_window.h"

#include "reception_time_caption.h"
#include "record_heading.h"

#include <QAction>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace qav1 {

RawFrameWindow::RawFrameWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("RawFrame"));
    setWindowTitle(QStringLiteral("Raw Frame"));
    CreateControls();

    auto* close = new QAction(this);
    close->setObjectName(QStringLiteral("CloseAction"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // The shortcut fires while focus is anywhere inside this window, not only on the window widget
    // itself.
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

void RawFrameWindow::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    const RecordHeading heading = AddRecordHeading(this, layout);
    record_ = heading.record;
    receptionTime_ = heading.receptionTime;

    dump_ = new QTableView(this);
    dump_->setObjectName(QStringLiteral("Dump"));
    dump_->setModel(&model_);
    dump_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    dump_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dump_->setSelectionMode(QAbstractItemView::SingleSelection);
    dump_->setShowGrid(false);
    // QTableView emits entered on plain hovering only when mouse tracking is on, and the hover
    // line depends on that signal.
    dump_->setMouseTracking(true);
    dump_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Columns fit two hex digits, or one character, and the header "+15".
    const QFontMetrics metrics(dump_->font());
    const QFontMetrics headerMetrics(dump_->horizontalHeader()->font());
    const int padding = 2 * metrics.horizontalAdvance(u' ');
    // The padding is two spaces wide. Hex columns take the wider of "WW" in the cell font and
    // "+15" in the header font, plus that padding, so neither the digits nor the headers are cut
    // off.
    const int hexWidth = std::max(metrics.horizontalAdvance(QStringLiteral("WW")), headerMetrics.horizontalAdvance(QStringLiteral("+15"))) + padding;
    const int charWidth = metrics.horizontalAdvance(u'W') + padding / 2;
    QHeaderView* columns = dump_->horizontalHeader();
    // Lowering the minimum section size lets resizeSection make the character columns this narrow.
    columns->setMinimumSectionSize(charWidth);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    for (int column = 0; column < 2 * RawFrameModel::kBytesPerRow; ++column)
        columns->resizeSection(column, column < RawFrameModel::kBytesPerRow ? hexWidth : charWidth);
    layout->addWidget(dump_, 1);

    hover_ = new QLabel(this);
    hover_->setObjectName(QStringLiteral("Hover"));
    hover_->setTextFormat(Qt::PlainText);
    hover_->setWordWrap(true);
    layout->addWidget(hover_);

    // The mouse names the byte under it; the keyboard's current cell does the same.
    const auto name = [this](const QModelIndex& index) {
        const int byte = RawFrameModel::ByteAt(index);
        // A cell past the frame's end gives byte 0, which clears the line.
        hover_->setText(byte > 0 ? FrameByteName(byte) : QString());
    };
    connect(dump_, &QTableView::entered, this, name);
    connect(dump_->selectionModel(), &QItemSelectionModel::currentChanged, this, name);

    // Asks for the whole dump, every column and row without scrolling; a window that the
    // screen holds smaller scrolls it.
    dump_->resizeRowsToContents();
    // With AdjustToContents, the view's size hint covers all of its rows and columns, and the
    // layout passes that request on to the window.
    dump_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

void RawFrameWindow::ShowFrame(int k, std::span<const std::uint8_t> frame, const TelemetryRecord* record)
{
    model_.SetFrame(frame);
    receptionTime_->setText(k > 0 ? ReceptionTimeCaption(record) : QString());
    // SetFrame has already run, so HasFrame tells whether this frame had the full length. A record
    // whose frame was not kept is worded as such.
    if (k <= 0)
        record_->setText(QStringLiteral("No record on display"));
    else if (!model_.HasFrame())
        record_->setText(QStringLiteral("Record #%1: its frame was not kept").arg(k));
    else
        record_->setText(QStringLiteral("Record #%1: 253 bytes after unescaping").arg(k));
}

void RawFrameWindow::HighlightEntry(int entry) { model_.HighlightEntry(entry); }

QString RawFrameWindow::HoverText() const { return hover_->text(); }

}  // namespace qav1
