/*
 * Builds the All Entries window: a heading, a filter box, a table of the entries through the
 * filtering proxy, and a hint line. Callers feed the model through ShowRecord, SetStatistics and
 * SetLimits. Every dataChanged refits the number columns, and a limits change shows or hides the
 * limit column. Rows are identified through kEntryRole, so activation, the current-row signal and
 * Add to Chart all work on the sorted, filtered view. Ctrl+C is intercepted on the table so that
 * whole selected rows, rather than one cell, go to the clipboard as tab-separated text.
 */
#include "all_entries_window.h"

#include "reception_time_caption.h"
#include "window_colours.h"
#include "record_heading.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace qav1 {
namespace {

constexpr int kRowsShown = 24;

// The widest text a number column makes room for: a date and time, as the clocks' are
// written. A wider number gives way: it is cut, and its tooltip holds it whole.
const QString kWidestNumber = QStringLiteral("00.00.0000 00:00:00");

// Covers Value and the three statistics; the entry number column stays sized to its contents.
bool IsNumberColumn(int column)
{
    return column == AllEntriesModel::Value || column == AllEntriesModel::Minimum ||
           column == AllEntriesModel::Maximum || column == AllEntriesModel::Mean;
}

}  // namespace

// The proxy gets its source before CreateControls hands it to the table. The actions are created
// after the controls because they attach to table_.
AllEntriesWindow::AllEntriesWindow(RenderLocale locale, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(std::move(locale))
{
    setObjectName(QStringLiteral("AllEntries"));
    setWindowTitle(QStringLiteral("All Entries"));
    proxy_.setSourceModel(&model_);
    CreateControls();
    CreateActions();
}

// Sums the visible column widths, then adds the vertical scroll bar and the frame on both sides.
// The height is kRowsShown rows measured from row 0, at least one pixel each, plus the header, the
// widgets above and below the table, and three layout spacings.
QSize AllEntriesWindow::sizeHint() const
{
    const QHeaderView* header = table_->horizontalHeader();
    const QAbstractItemView* view = table_;  // the size hints are public there
    int width = 0;
    for (int column = 0; column < AllEntriesModel::ColumnCount; ++column) {
        if (table_->isColumnHidden(column)) continue;
        // A column stands at least as wide as it is now (its contents, a sort mark in the
        // header, a width the user gave it). The last one stretches, and the header never
        // makes it narrower than its default section.
        const bool last = column == AllEntriesModel::ColumnCount - 1;
        width += last ? std::max(ColumnWidth(column), header->defaultSectionSize())
                      : std::max(ColumnWidth(column), header->sectionSize(column));
    }
    width += table_->verticalScrollBar()->sizeHint().width() + 2 * table_->frameWidth();
    const int rows = kRowsShown * std::max(view->sizeHintForRow(0), 1) + header->sizeHint().height();
    const QMargins margins = layout()->contentsMargins();
    const int above = record_->sizeHint().height() + filter_->sizeHint().height() + hint_->sizeHint().height() +
                      3 * layout()->spacing();
    return {width + margins.left() + margins.right(), rows + above + margins.top() + margins.bottom()};
}

void AllEntriesWindow::ApplyQuietColours()
{
    KeepQuietTextReadable(*filter_, palette().color(QPalette::Base));
    KeepQuietTextReadable(*hint_, palette().color(QPalette::Window));
}

// hint_ is checked because a palette change can arrive before CreateControls has built the labels.
void AllEntriesWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && hint_ != nullptr)
        ApplyQuietColours();
}

// The larger of the contents' and the header's hints wins, and a number column is capped at the
// widest date plus padding. If Number asks 40 pixels and "148" is 22 wide, the padding is 18. A
// value column asking 200 against a date 130 wide then gets min(200, 148) = 148.
int AllEntriesWindow::ColumnWidth(int column) const
{
    const QAbstractItemView* view = table_;  // the size hints are public there
    const int whole = std::max(view->sizeHintForColumn(column), table_->horizontalHeader()->sectionSizeHint(column));
    if (!IsNumberColumn(column)) return whole;
    // The cell's padding, as the view adds it to a text's width.
    const int padding = std::max(view->sizeHintForColumn(AllEntriesModel::Number) -
                                     table_->fontMetrics().horizontalAdvance(QStringLiteral("148")),
                                 0);
    return std::min(whole, table_->fontMetrics().horizontalAdvance(kWidestNumber) + padding);
}

// Connected to dataChanged, so a number-column width the user dragged lasts only until the next
// record, limits or statistics arrive.
void AllEntriesWindow::FitNumberColumns()
{
    for (int column = 0; column < AllEntriesModel::ColumnCount; ++column)
        if (IsNumberColumn(column)) table_->horizontalHeader()->resizeSection(column, ColumnWidth(column));
}

void AllEntriesWindow::CreateControls()
{
    auto* layout = new QVBoxLayout(this);

    const RecordHeading heading = AddRecordHeading(this, layout);
    record_ = heading.record;
    receptionTime_ = heading.receptionTime;

    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("Filter"));
    filter_->setPlaceholderText(QStringLiteral("label or entry number"));
    filter_->setClearButtonEnabled(true);
    filterLabel->setBuddy(filter_);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter_, 1);
    layout->addLayout(filterRow);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("Entries"));
    table_->setModel(&proxy_);
    table_->setSortingEnabled(true);
    // The initial sort is by entry number, ascending.
    table_->sortByColumn(AllEntriesModel::Number, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Labels stand whole; the number columns give way first, cut to their widest
    // ordinary value (each cell's tooltip holds its whole value).
    QHeaderView* columns = table_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int column = 0; column < AllEntriesModel::ColumnCount; ++column)
        if (IsNumberColumn(column)) columns->setSectionResizeMode(column, QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    table_->setTextElideMode(Qt::ElideRight);
    // The limit column shows only while limits are in use.
    table_->setColumnHidden(AllEntriesModel::Limit, true);
    layout->addWidget(table_, 1);

    hint_ = new QLabel(QStringLiteral("Double-click or Enter charts the entry in the main window"), this);
    hint_->setObjectName(QStringLiteral("Hint"));
    hint_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hint_);
    FitNumberColumns();
    connect(&model_, &QAbstractItemModel::dataChanged, this, &AllEntriesWindow::FitNumberColumns);
    ApplyQuietColours();

    connect(filter_, &QLineEdit::textChanged, &proxy_, &EntryFilterModel::SetFilterText);
    connect(table_, &QTableView::activated, this, [this](const QModelIndex& index) {
        // EntryAt gives 0 for an invalid index, so only a real entry is sent.
        if (const int entry = EntryAt(index); entry > 0) emit ChartRequested(entry);
    });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { emit EntrySelected(EntryAt(current)); });
}

void AllEntriesWindow::CreateActions()
{
    // The context menu's Copy names the key; the key itself is taken by eventFilter.
    auto* copy = new QAction(QStringLiteral("&Copy"), table_);
    copy->setObjectName(QStringLiteral("CopyRows"));
    copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut limits Copy to when the table has focus, so Ctrl+C in the filter box stays
    // with the filter box.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &AllEntriesWindow::CopySelectedRows);
    table_->addAction(copy);
    addToChart_ = new QAction(QStringLiteral("Add to Chart"), table_);
    addToChart_->setObjectName(QStringLiteral("AddToChart"));
    connect(addToChart_, &QAction::triggered, this, [this] {
        if (const int entry = CurrentEntry(); entry > 0) emit AddToChartRequested(entry);
    });
    table_->addAction(addToChart_);
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    table_->installEventFilter(this);

    auto* close = new QAction(this);
    close->setObjectName(QStringLiteral("CloseAction"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // Esc closes the window wherever the focus lies inside it, including the filter box.
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

bool AllEntriesWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Accepting the ShortcutOverride makes Qt deliver Ctrl+C as a key press instead of firing the
    // Copy action's shortcut, so the copy runs once, on the key press. Returning true for both
    // events keeps QTableView from copying only its current cell.
    if (watched == table_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            if (event->type() == QEvent::KeyPress) CopySelectedRows();
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AllEntriesWindow::ShowRecord(int k, const TelemetryRecord* record)
{
    // The model is updated before the heading labels. A null record shows the no-record text and
    // whatever caption ReceptionTimeCaption gives for null.
    model_.SetRecord(record);
    record_->setText(record ? QStringLiteral("Record #%1").arg(k) : QStringLiteral("No record on display"));
    receptionTime_->setText(ReceptionTimeCaption(record));
}

void AllEntriesWindow::SetStatistics(const CaptureStatistics* statistics) { model_.SetStatistics(statistics); }

void AllEntriesWindow::SetLimits(const LimitsTable* limits)
{
    model_.SetLimits(limits);
    // The limit column is hidden exactly while no limits are set, so copies and the size hint
    // leave it out too.
    table_->setColumnHidden(AllEntriesModel::Limit, limits == nullptr);
}

int AllEntriesWindow::EntryAt(const QModelIndex& proxyIndex) const
{
    // kEntryRole is answered through the proxy, so a sorted, filtered row still yields its own
    // entry; an invalid index gives 0.
    return proxyIndex.isValid() ? proxyIndex.data(AllEntriesModel::kEntryRole).toInt() : 0;
}

int AllEntriesWindow::CurrentEntry() const { return EntryAt(table_->currentIndex()); }

QString AllEntriesWindow::SelectedRowsText() const
{
    // selectedRows lists only wholly selected rows, one index each. Sorting by proxy row puts the
    // lines in the table's shown order, not the order of selection. With nothing selected, the
    // text is just the header line.
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    std::ranges::sort(rows, {}, &QModelIndex::row);
    // The header line and every row line skip hidden columns, so with the limit column hidden each
    // line holds eight tab-joined cells and ends in a newline.
    const auto line = [this](auto cell) {
        QStringList cells;
        for (int column = 0; column < AllEntriesModel::ColumnCount; ++column) {
            if (!table_->isColumnHidden(column)) cells << cell(column);
        }
        return cells.join(u'\t') + u'\n';
    };
    QString text = line([this](int column) { return proxy_.headerData(column, Qt::Horizontal).toString(); });
    for (const QModelIndex& row : rows)
        text += line([&](int column) { return proxy_.index(row.row(), column).data().toString(); });
    return text;
}

void AllEntriesWindow::CopySelectedRows() { QApplication::clipboard()->setText(SelectedRowsText()); }

}  // namespace qav1
