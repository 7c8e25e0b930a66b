#include "main_window.h"

#include "entry_catalogue.h"
#include "entry_chart.h"
#include "fitted_font.h"
#include "limit_marks.h"
#include "reception_time_caption.h"
#include "record_navigator.h"
#include "renderings.h"
#include "value_box.h"
#include "window_colours.h"
#include "window_rows.h"
#include "window_style.h"

#include <QAction>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <map>

namespace qav1 {

namespace {

const QString kCaption = QStringLiteral("QAV-1 Telemetry Decoder");
constexpr int kClientWidth = 12030, kClientHeight = 11865;
constexpr double kFontPoints = 8.25;
constexpr double kSatelliteTimePoints = 12.0;
constexpr double kChartCaptionPoints = 9.75;
constexpr int kSatelliteTimeEntry = 1;
// The reception time's box: the right end of the status line, which runs from 120 to 9375.
constexpr int kReceptionTimeWidth = 3150;
constexpr int kReceptionTimeLeft = 120 + 9255 - kReceptionTimeWidth;
// The entry every completed "Open" chooses, shows highlighted and charts.
constexpr int kPresentedEntry = 38;
// Until the first choice of an entry, the value boxes of entries 1 to 77 keep the
// toolkit's default background and text for text boxes, and the others (0 and 78 to 149)
// are white with black text; from the first choice on, SelectEntry keeps boxes 0 to 148
// white but the chosen one.
constexpr int kFirstDefaultColouredBox = 1;
constexpr int kLastDefaultColouredBox = 77;

const QColor kWhite(255, 255, 255);
const QColor kLightYellow(255, 255, 192);
const QColor kBlack(0, 0, 0);
const QColor kStatusGrey(128, 128, 128);

// The platform's keys for a standard command, or the usual one where the platform names
// none (a Windows-like key scheme has no key for Quit).
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey command, const QKeySequence& usual)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    if (keys.isEmpty()) keys << usual;
    return keys;
}

QString ControlName(const char* kind, int index)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(kind)).arg(index);
}

QString Text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A read-only text box without a border on the window's face colour.
ValueBox* CreateBorderlessBox(QWidget* parent, const QString& name)
{
    auto* box = new ValueBox(parent);
    box->setObjectName(name);
    box->setFrame(false);
    return box;
}

// The clocks are shown as dates and days; the unit of their raw seconds does not apply.
bool ShowsUnit(int entry)
{
    const DisplayClass shown = EntryCatalogue().at(static_cast<std::size_t>(entry)).displayClass;
    return shown != DisplayClass::SatelliteTime && shown != DisplayClass::Elapsed;
}

}  // namespace

MainWindow::MainWindow(const RecordTable& records, RenderLocale locale, QWidget* parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                      Qt::MSWindowsFixedSizeDialogHint),
      records_(records), locale_(std::move(locale))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(QStringLiteral(":/qav1/qav1-icon.svg")));

    auto* client = new QWidget(this);
    client_ = client;
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFont(FormFont(kFontPoints));
    client->setFixedSize(Px(kClientWidth), Px(kClientHeight));
    setCentralWidget(client);

    setAcceptDrops(true);
    CreateMenus();
    CreateEntryControls(client);
    CreateChartAndStatus(client);
    ConnectEvents();

    // The client area fixes the window's size: it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));

    // The captions read as before; the underlined letters reach them with Alt.
    fileMenu_ = bar->addMenu(QStringLiteral("&File"));
    fileMenu_->setObjectName(QStringLiteral("FileMenu"));
    openAction_ = fileMenu_->addAction(QStringLiteral("&Open"));
    openAction_->setObjectName(QStringLiteral("OpenAction"));
    openAction_->setShortcuts(StandardKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    // Off at start: following is never remembered from one start to the next.
    followAction_ = fileMenu_->addAction(QStringLiteral("&Follow Capture"));
    followAction_->setObjectName(QStringLiteral("FollowAction"));
    followAction_->setCheckable(true);
    followAction_->setChecked(false);
    // Every pass in one archive, each beacon once.
    openArchiveAction_ = fileMenu_->addAction(QStringLiteral("Open &Archive\u2026"));
    openArchiveAction_->setObjectName(QStringLiteral("OpenArchiveAction"));
    importArchiveAction_ = fileMenu_->addAction(QStringLiteral("&Import into Archive\u2026"));
    importArchiveAction_->setObjectName(QStringLiteral("ImportArchiveAction"));
    limitsAction_ = fileMenu_->addAction(QStringLiteral("&Limits\u2026"));
    limitsAction_->setObjectName(QStringLiteral("LimitsAction"));
    exitAction_ = fileMenu_->addAction(QStringLiteral("E&xit"));
    exitAction_->setObjectName(QStringLiteral("ExitAction"));
    exitAction_->setShortcuts(StandardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));

    tlmFileMenu_ = bar->addMenu(QStringLiteral("&TLM File"));
    tlmFileMenu_->setObjectName(QStringLiteral("TlmFileMenu"));
    writeTlmAction_ = tlmFileMenu_->addAction(QStringLiteral("&Write TLM File"));
    writeTlmAction_->setObjectName(QStringLiteral("WriteTlmAction"));
    // Writing the report is the window's one way of saving what it shows.
    writeTlmAction_->setShortcuts(StandardKeys(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));

    // These two act directly from the menu bar, without a drop-down menu.
    boardLayoutAction_ = bar->addAction(QStringLiteral("&Board Layout"));
    boardLayoutAction_->setObjectName(QStringLiteral("BoardLayoutAction"));
    infoAction_ = bar->addAction(QStringLiteral("&Info"));
    infoAction_->setObjectName(QStringLiteral("InfoAction"));

    // Every entry and the raw frame of the record on display, after the menus above.
    viewMenu_ = bar->addMenu(QStringLiteral("&View"));
    viewMenu_->setObjectName(QStringLiteral("ViewMenu"));
    allEntriesAction_ = viewMenu_->addAction(QStringLiteral("&All Entries"));
    allEntriesAction_->setObjectName(QStringLiteral("AllEntriesAction"));
    rawFrameAction_ = viewMenu_->addAction(QStringLiteral("&Raw Frame"));
    rawFrameAction_->setObjectName(QStringLiteral("RawFrameAction"));

    // The records with values outside their limits, one after another.
    viewMenu_->addSeparator();
    const auto addStep = [this](const QString& text, const QString& name, const QKeySequence& key) {
        QAction* action = viewMenu_->addAction(text);
        action->setObjectName(name);
        action->setShortcut(key);
        action->setEnabled(false);
        return action;
    };
    nextOutsideAction_ =
        addStep(QStringLiteral("&Next Record Outside Limits"), QStringLiteral("NextOutsideAction"), QKeySequence(Qt::Key_F8));
    previousOutsideAction_ = addStep(QStringLiteral("&Previous Record Outside Limits"),
                                     QStringLiteral("PreviousOutsideAction"), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    nextRedAction_ = addStep(QStringLiteral("N&ext Red Record"), QStringLiteral("NextRedAction"),
                             QKeySequence(Qt::CTRL | Qt::Key_F8));
    previousRedAction_ = addStep(QStringLiteral("Prev&ious Red Record"), QStringLiteral("PreviousRedAction"),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F8));
}

void MainWindow::CreateEntryControls(QWidget* client)
{
    topRule_ = new QFrame(client);
    topRule_->setObjectName(QStringLiteral("TopRule"));
    topRule_->setFrameShape(QFrame::HLine);
    topRule_->setFrameShadow(QFrame::Plain);
    topRule_->setLineWidth(1);
    // From (0, 120) to (13560, 120): it runs on past the right edge of the client area.
    topRule_->setGeometry(0, Px(120), Px(13560), 1);

    std::map<WindowGroup, QGroupBox*> boxes;
    std::map<WindowGroup, QButtonGroup*> choiceGroups;
    const QFont captionFont = FormFont(kFontPoints, true);
    for (const GroupBoxLayout& layout : GroupBoxes()) {
        auto* box = new QGroupBox(Text(layout.caption), client);
        box->setObjectName(Text(layout.name));
        box->setFont(captionFont);
        box->setGeometry(TwipsRect(layout.left, layout.top, layout.width, layout.height));
        boxes[layout.group] = box;
        // Choices are exclusive within one group box only.
        auto* choices = new QButtonGroup(this);
        choices->setObjectName(QStringLiteral("Choices_%1").arg(Text(layout.name)));
        choices->setExclusive(true);
        choiceGroups[layout.group] = choices;
    }

    std::array<const WindowRow*, kLastControl + 1> rowOf{};
    for (const WindowRow& row : WindowRows()) rowOf.at(Index(row.entry)) = &row;

    // The entries without a row keep their texts in controls that are never shown.
    auto* held = new QWidget(client);
    held->setObjectName(QStringLiteral("HeldEntries"));
    held->hide();

    const QFont regular = FormFont(kFontPoints);
    for (int i = kFirstControl; i <= kLastControl; ++i) {
        const WindowRow* row = rowOf.at(Index(i));
        QWidget* parent = row ? static_cast<QWidget*>(boxes.at(row->group)) : held;

        auto* option = new QRadioButton(parent);
        auto* label = new QLabel(parent);
        // Entry 1 shows only as the large satellite-time box.
        auto* value = new qav1::ValueBox(i == kSatelliteTimeEntry ? boxes.at(kSatelliteTimeGroup) : parent);
        auto* unit = new QLabel(parent);
        option->setObjectName(ControlName("EntryButton", i));
        label->setObjectName(ControlName("Caption", i));
        value->setObjectName(ControlName("ValueBox", i));
        unit->setObjectName(ControlName("UnitLabel", i));
        for (QWidget* control : {static_cast<QWidget*>(option), static_cast<QWidget*>(label),
                                 static_cast<QWidget*>(unit)})
            control->setFont(regular);
        value->SetBaseFont(regular);
        label->setTextFormat(Qt::PlainText);
        unit->setTextFormat(Qt::PlainText);
        if (i < kFirstDefaultColouredBox || i > kLastDefaultColouredBox) SetBoxColours(*value, kWhite, kBlack);

        entryButtons_.at(Index(i)) = option;
        captions_.at(Index(i)) = label;
        valueBoxes_.at(Index(i)) = value;
        unitLabels_.at(Index(i)) = unit;

        if (row == nullptr) {
            option->setAutoExclusive(false);
            continue;
        }
        const GroupBoxLayout& layout = *std::ranges::find(GroupBoxes(), row->group, &GroupBoxLayout::group);
        const RowColumn& column = layout.columns.at(static_cast<std::size_t>(row->column));
        option->setGeometry(TwipsRect(column.button, row->top, kButtonWidth, kButtonHeight));
        label->setGeometry(TwipsRect(column.label, row->top, kLabelWidth, kLabelHeight));
        value->setGeometry(TwipsRect(column.value, row->top, kValueWidth, kValueHeight));
        unit->setGeometry(TwipsRect(column.unit, row->top, UnitWidth(i), kUnitHeight));
        choiceGroups.at(row->group)->addButton(option, i);
    }

    qav1::ValueBox* satelliteTime = TimeBox();
    satelliteTime->SetBaseFont(FormFont(kSatelliteTimePoints, true));
    satelliteTime->setGeometry(
        TwipsRect(kSatelliteTimeLeft, kSatelliteTimeTop, kSatelliteTimeWidth, kSatelliteTimeHeight));
}

void MainWindow::CreateChartAndStatus(QWidget* client)
{
    chartFrame_ = new QGroupBox(client);
    chartFrame_->setObjectName(QStringLiteral("ChartFrame"));
    chartFrame_->setFont(FormFont(kChartCaptionPoints, true));
    chartFrame_->setGeometry(TwipsRect(120, 6840, 11775, 4455));

    chart_ = new EntryChart(locale_, chartFrame_);
    chart_->setFont(FormFont(kFontPoints));
    chart_->setGeometry(TwipsRect(120, 240, 11535, 4095));

    statusLine_ = new QLineEdit(client);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->setReadOnly(true);
    statusLine_->setFrame(false);
    statusLine_->setGeometry(TwipsRect(120, 11400, 9255, 285));

    // The record's reception time at the status line's right end, over the line: the
    // line's own text keeps clear of it.
    receptionTime_ = CreateBorderlessBox(client, QStringLiteral("ReceptionTime"));
    receptionTime_->SetBaseFont(FormFont(kFontPoints));
    receptionTime_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    receptionTime_->setGeometry(TwipsRect(kReceptionTimeLeft, 11400, kReceptionTimeWidth, 285));
    statusLine_->setTextMargins(0, 0, Px(kReceptionTimeWidth), 0);

    counter_ = CreateBorderlessBox(client, QStringLiteral("Counter"));
    counter_->SetBaseFont(FormFont(kFontPoints));
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counter_->setGeometry(TwipsRect(9480, 11400, 975, 285));
    ApplyFaceColours();

    // How far a run has read its capture, at the right end of the status line while it
    // runs; Esc cancels the run.
    runProgress_ = new QProgressBar(client);
    runProgress_->setObjectName(QStringLiteral("RunProgress"));
    runProgress_->setGeometry(TwipsRect(6975, 11400, 2400, 285));
    runProgress_->setFormat(QStringLiteral("Reading %p %"));
    runProgress_->hide();
    cancelRun_ = new QAction(QStringLiteral("Cancel"), this);
    cancelRun_->setObjectName(QStringLiteral("CancelRun"));
    cancelRun_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelRun_->setShortcutContext(Qt::WindowShortcut);
    cancelRun_->setEnabled(false);
    addAction(cancelRun_);

    navigator_ = new RecordNavigator(client);
    navigator_->setObjectName(QStringLiteral("Navigator"));
    navigator_->setGeometry(TwipsRect(10560, 11400, 1335, 375));
    navigator_->setRange(1, 1);
    navigator_->setValue(1);
    navigator_->setSingleStep(1);
    navigator_->setPageStep(1);
    // A drag counts when the thumb is released, not while it moves.
    navigator_->setTracking(false);
    navigator_->setEnabled(false);
}

void MainWindow::FitInto(const QRect& available)
{
    // Before the window is first shown the window manager's frame is not known yet: a
    // title bar of the style's height and a few pixels of border stand in for it.
    constexpr int kBorderAllowance = 4;
    const QSize decoration =
        isVisible() ? frameGeometry().size() - geometry().size()
                    : QSize(2 * kBorderAllowance,
                            style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 2 * kBorderAllowance);
    const QSize whole = client_->size() + QSize(0, menuBar()->sizeHint().height());
    const QSize room = available.size() - decoration;
    if (whole.width() <= room.width() && whole.height() <= room.height()) {
        move(CentredWithin(whole + decoration, available));
        return;
    }
    if (centralWidget() == client_) {
        auto* scroller = new QScrollArea;
        scroller->setObjectName(QStringLiteral("ClientScroller"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidget(takeCentralWidget());
        setCentralWidget(scroller);
        layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    }
    // A scroll bar in one direction takes room from the other.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    QSize fitted = whole;
    if (fitted.height() > room.height()) {
        fitted.setHeight(room.height());
        fitted.rwidth() += bar;
    }
    if (fitted.width() > room.width()) {
        fitted.setWidth(room.width());
        fitted.setHeight(std::min(fitted.height() + bar, room.height()));
    }
    setFixedSize(fitted);
    move(CentredWithin(fitted + decoration, available));
}

void MainWindow::ApplyFaceColours()
{
    const QPalette scheme = palette();
    const QColor face = scheme.color(QPalette::Window);
    const QColor text = scheme.color(QPalette::WindowText);
    // The status line keeps its grey where the scheme's face colour leaves it readable.
    SetBoxColours(*statusLine_, face, ReadableOn(kStatusGrey, face, text));
    SetBoxColours(*counter_, face, text);
    SetBoxColours(*receptionTime_, face, text);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && counter_ != nullptr)
        ApplyFaceColours();
}

namespace {

// The one local file a drag carries, or the empty text.
QString DroppedCapture(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
    return urls.first().toLocalFile();
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedCapture(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString path = DroppedCapture(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    emit CaptureDropped(path);
}

void MainWindow::ConnectEvents()
{
    for (int i = kFirstControl; i <= kLastControl; ++i)
        connect(entryButtons_.at(Index(i)), &QRadioButton::clicked, this, [this, i] { SelectEntry(i); });
    connect(navigator_, &QScrollBar::valueChanged, this, &MainWindow::NavigatorChanged);
}

void MainWindow::ApplyCatalogueCaptions()
{
    const auto& catalogue = EntryCatalogue();
    for (const int i : Entries()) captions_.at(Index(i))->setText(Text(catalogue.at(Index(i)).label));
    for (const int i : Entries()) {
        const QString unit = Text(catalogue.at(Index(i)).unit);
        unitLabels_.at(Index(i))->setText(unit);
        valueBoxes_.at(Index(i))->SetUnit(ShowsUnit(i) ? unit.trimmed() : QString());
    }
    // A caption that the window's font would cut is set narrower.
    const QFont regular = FormFont(kFontPoints);
    for (const int i : Entries()) {
        FitLabel(*captions_.at(Index(i)), regular);
        FitLabel(*unitLabels_.at(Index(i)), regular);
    }
}

void MainWindow::ClearValueTexts()
{
    for (const int i : Entries()) valueBoxes_.at(Index(i))->clear();
    displayedRecord_ = 0;
    ApplyLimitMarks();
    receptionTime_->clear();
    emit ValueTextsCleared();
    emit DisplayedRecordChanged(0);
}

void MainWindow::ShowRecord(int k)
{
    const TelemetryRecord* record = k >= 1 ? records_.Find(static_cast<std::uint32_t>(k)) : nullptr;
    for (const int i : Entries()) valueBoxes_.at(Index(i))->setText(record ? EntryText(*record, i, locale_) : QString());
    displayedRecord_ = record ? k : 0;
    ApplyLimitMarks();
    receptionTime_->setText(ReceptionTimeCaption(record));
    emit DisplayedRecordChanged(displayedRecord_);
}

void MainWindow::ApplyLimitMarks()
{
    const TelemetryRecord* record = displayedRecord_ > 0 ? records_.Find(static_cast<std::uint32_t>(displayedRecord_)) : nullptr;
    for (const int i : Entries()) {
        qav1::ValueBox& box = *valueBoxes_.at(Index(i));
        if (limits_ == nullptr || record == nullptr || !limits_->Of(i).Any()) {
            box.SetLimitMark(LimitClass::Inside, {});
            continue;
        }
        const LimitClass c = limits_->Classify(*record, i);
        const QString unit = Text(EntryCatalogue().at(Index(i)).unit).trimmed();
        box.SetLimitMark(c, LimitNote(limits_->Of(i), c, unit));
    }
}

void MainWindow::SetLimits(const LimitsTable* limits)
{
    limits_ = limits;
    for (QAction* step : {nextOutsideAction_, previousOutsideAction_, nextRedAction_, previousRedAction_})
        step->setEnabled(limits != nullptr);
    ApplyLimitMarks();
    // The chart draws the charted entry's new limits; the view starts over.
    if (chart_->ChartedEntry() > 0) PlotEntry(chart_->ChartedEntry());
    emit LimitsChanged();
}

void MainWindow::WriteCounter(int position)
{
    counter_->setText(QStringLiteral("#%1 / %2").arg(position).arg(records_.Count()));
}

void MainWindow::NavigatorChanged()
{
    const int position = navigator_->value();
    WriteCounter(position);
    if (position > 0) ShowRecord(position);
}

void MainWindow::SelectEntry(int i)
{
    if (i < kFirstControl || i > kLastControl) return;
    chartFrame_->setTitle(CaptionText(i));
    // Boxes 0..148 turn white; the placeholder 149 is never touched.
    for (int j = kFirstControl; j <= kLastEntry; ++j)
        if (j != i) SetBoxColours(*valueBoxes_.at(Index(j)), kWhite, kBlack);
    if (i > kLastEntry) return;
    SetBoxColours(*valueBoxes_.at(Index(i)), kLightYellow, kBlack);
    PlotEntry(i);
}

void MainWindow::ChooseEntry(int i)
{
    if (i < kFirstControl || i > kLastControl) return;
    entryButtons_.at(Index(i))->setChecked(true);
    SelectEntry(i);
}

void MainWindow::PlotEntry(int i)
{
    if (!IsValueEntry(i)) return;
    const std::uint32_t count = records_.Count();
    const CatalogueEntry& entry = EntryCatalogue().at(Index(i));
    ChartRows rows;
    rows.entry = i;
    rows.label = Text(entry.label).trimmed();
    rows.unit = Text(entry.unit).trimmed();
    if (limits_ != nullptr) rows.limits = limits_->Of(i);
    rows.values.reserve(count);
    rows.satelliteTimes.reserve(count);
    rows.receptionTimes.reserve(count);
    for (std::uint32_t r = 1; r <= count; ++r) {
        const TelemetryRecord& record = records_.Slot(r);
        rows.values.push_back(EntryValue(record, i));
        rows.satelliteTimes.push_back(record.fcpuRtcSeconds);
        rows.receptionTimes.push_back(record.hasReceptionTime ? static_cast<double>(record.receptionMs)
                                                              : std::numeric_limits<double>::quiet_NaN());
    }
    // A new plot shows all of it: choosing an entry or opening a capture resets the view.
    chart_->SetRows(std::move(rows));
}

void MainWindow::ChartEntry(int i)
{
    if (!IsValueEntry(i)) return;
    chartFrame_->setTitle(CaptionText(i));
    PlotEntry(i);
}

bool MainWindow::HasChoiceButton(int i) const
{
    return i >= kFirstControl && i <= kLastControl && entryButtons_.at(Index(i))->group() != nullptr;
}

void MainWindow::ShowDecodedCapture(int count)
{
    // The navigator goes back to record 1 first, so the counter names the record shown.
    navigator_->setEnabled(count > 0);
    if (count > 0) {
        navigator_->setMinimum(1);
        navigator_->setValue(1);
        navigator_->setMaximum(count);
    } else {
        navigator_->setRange(0, 0);
    }
    WriteCounter(count > 0 ? navigator_->value() : 0);
    // Choosing the entry charts it; charting it once more would change nothing.
    ChooseEntry(kPresentedEntry);
    if (count > 0) ShowRecord(1);
    // The records can be browsed from the keyboard at once.
    if (count > 0) navigator_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::ShowNoCapture()
{
    navigator_->setEnabled(false);
    navigator_->setRange(0, 0);
    WriteCounter(0);
    ClearValueTexts();
    chart_->SetRows(ChartRows{});
}

void MainWindow::ShowRunProgress(std::uint64_t bytesRead, std::uint64_t size)
{
    // The bar counts in thousandths: byte counts do not fit its int range.
    constexpr int kSteps = 1000;
    if (size == 0) {
        runProgress_->setRange(0, 0);
        runProgress_->setToolTip(QStringLiteral("%1 bytes read; Esc cancels").arg(bytesRead));
    } else {
        runProgress_->setRange(0, kSteps);
        runProgress_->setValue(int(std::min(bytesRead, size) * kSteps / size));
        runProgress_->setToolTip(QStringLiteral("%1 of %2 bytes read; Esc cancels").arg(bytesRead).arg(size));
    }
    runProgress_->show();
}

void MainWindow::EndRunProgress() { runProgress_->hide(); }

void MainWindow::SetCapturePath(const QString& path) { chart_->SetCapturePath(path); }

void MainWindow::SetStatusText(const QString& text)
{
    statusText_ = text;
    statusLine_->setText(statusNote_.isEmpty() ? text : text + QStringLiteral("    (") + statusNote_ + u')');
    // A line longer than the status line shows its end; the whole of it is in the tooltip.
    statusLine_->setToolTip(statusLine_->text());
}

void MainWindow::SetStatusNote(const QString& note)
{
    statusNote_ = note;
    SetStatusText(statusText_);
}

qav1::ValueBox* MainWindow::TimeBox() const { return valueBoxes_.at(kSatelliteTimeEntry); }

QString MainWindow::CaptionText(int i) const { return Caption(i)->text(); }
QString MainWindow::ValueText(int i) const { return ValueBox(i)->text(); }
QString MainWindow::UnitText(int i) const { return UnitLabel(i)->text(); }

}  // namespace qav1
