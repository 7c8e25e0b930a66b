#include "main_window.h"

#include "chart_series.h"
#include "entry_catalogue.h"
#include "path_bytes.h"
#include "entry_chart.h"
#include "eliding_label.h"
#include "limit_marks.h"
#include "reception_time_caption.h"
#include "record_navigator.h"
#include "renderings.h"
#include "value_box.h"
#include "window_colours.h"
#include "window_body.h"
#include "window_rows.h"
#include "window_style.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QChart>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace qav1 {

namespace {

const QString kCaption = QStringLiteral("QAV-1 Telemetry Decoder");
constexpr int kClientWidth = 12030, kClientHeight = 11865;
constexpr double kFontPoints = 8.25;
constexpr double kSatelliteTimePoints = 12.0;
constexpr double kChartCaptionPoints = 9.75;
constexpr int kSatelliteTimeEntry = 1;
// The entry every completed "Open" chooses, shows highlighted and charts.
constexpr int kPresentedEntry = 38;
// In a light scheme, until the first choice of an entry, the value boxes of entries 1 to
// 77 keep the toolkit's default background and text for text boxes, and the others (0
// and 78 to 149) are white with black text; from the first choice on, ChooseEntry keeps
// boxes 0 to 148 white but the chosen one. A dark scheme gives every box its own colours.
constexpr int kFirstDefaultColouredBox = 1;
constexpr int kLastDefaultColouredBox = 77;

// The status line's quiet grey: readable on the light face (#EFEFEF) at 5.5:1.
const QColor kStatusGrey(96, 96, 96);
const QString kPlacementKey = QStringLiteral("window/geometry");
const QString kFirstStepsHint = QStringLiteral("Open a capture with Ctrl+O, or drop one here");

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
    : QMainWindow(parent), tableRecords_(records), locale_(std::move(locale))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(QStringLiteral(":/qav1/qav1-icon.svg")));

    // The page with the values and the chart scrolls where the window is too small for
    // it; the bar at the foot with the status line, the counter and the navigator never does.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("WindowBody"));
    body->setFont(FormFont(kFontPoints));
    auto* page = new WindowPage;
    client_ = page;
    page->setObjectName(QStringLiteral("ClientArea"));
    bottomBar_ = new BottomBar(body);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(CreatePageScroller(page, body), 1);
    stack->addWidget(bottomBar_);
    setCentralWidget(body);

    setAcceptDrops(true);
    CreateEntryControls(page);
    CreateChartAndStatus(page);
    CreateMenus();
    CreateFirstStepsHint();
    ConnectEvents();
    SetTabOrder();
    LeaveDropsToTheWindow();
    ApplyBoxColours();
    ApplyButtonColours();
    page->Place(topRule_, chartFrame_, chart_);
    bottomBar_->Place(statusLine_, receptionTime_, runProgress_, counter_, navigator_);
    // The first size is the page's and the bar's; the window can be made larger and smaller.
    resize(FirstSize());
}

QSize MainWindow::FirstSize() const
{
    return {Px(kClientWidth), Px(kClientHeight) + menuBar()->sizeHint().height()};
}

void MainWindow::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));

    // The captions read as before; the underlined letters reach them with Alt.
    actions_.fileMenu = bar->addMenu(QStringLiteral("&File"));
    actions_.fileMenu->setObjectName(QStringLiteral("FileMenu"));
    actions_.open = actions_.fileMenu->addAction(QStringLiteral("&Open"));
    actions_.open->setObjectName(QStringLiteral("OpenAction"));
    actions_.open->setShortcuts(StandardKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    // Off at start: following is never remembered from one start to the next.
    actions_.follow = actions_.fileMenu->addAction(QStringLiteral("&Follow Capture"));
    actions_.follow->setObjectName(QStringLiteral("FollowAction"));
    actions_.follow->setCheckable(true);
    actions_.follow->setChecked(false);
    // Every pass in one archive, each beacon once.
    actions_.openArchive = actions_.fileMenu->addAction(QStringLiteral("Open &Archive\u2026"));
    actions_.openArchive->setObjectName(QStringLiteral("OpenArchiveAction"));
    actions_.importArchive = actions_.fileMenu->addAction(QStringLiteral("&Import into Archive\u2026"));
    actions_.importArchive->setObjectName(QStringLiteral("ImportArchiveAction"));
    actions_.limits = actions_.fileMenu->addAction(QStringLiteral("&Limits\u2026"));
    actions_.limits->setObjectName(QStringLiteral("LimitsAction"));
    actions_.exit = actions_.fileMenu->addAction(QStringLiteral("E&xit"));
    actions_.exit->setObjectName(QStringLiteral("ExitAction"));
    actions_.exit->setShortcuts(StandardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));

    actions_.tlmFileMenu = bar->addMenu(QStringLiteral("&TLM File"));
    actions_.tlmFileMenu->setObjectName(QStringLiteral("TlmFileMenu"));
    actions_.writeTlm = actions_.tlmFileMenu->addAction(QStringLiteral("&Write TLM File"));
    actions_.writeTlm->setObjectName(QStringLiteral("WriteTlmAction"));
    // Writing the report is the window's one way of saving what it shows.
    actions_.writeTlm->setShortcuts(StandardKeys(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));

    // These two act directly from the menu bar, without a drop-down menu.
    actions_.boardLayout = bar->addAction(QStringLiteral("&Board Layout"));
    actions_.boardLayout->setObjectName(QStringLiteral("BoardLayoutAction"));
    actions_.info = bar->addAction(QStringLiteral("&Info"));
    actions_.info->setObjectName(QStringLiteral("InfoAction"));

    // Every entry and the raw frame of the record on display, after the menus above.
    actions_.viewMenu = bar->addMenu(QStringLiteral("&View"));
    actions_.viewMenu->setObjectName(QStringLiteral("ViewMenu"));
    actions_.allEntries = actions_.viewMenu->addAction(QStringLiteral("&All Entries"));
    actions_.allEntries->setObjectName(QStringLiteral("AllEntriesAction"));
    actions_.allEntries->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    actions_.rawFrame = actions_.viewMenu->addAction(QStringLiteral("&Raw Frame"));
    actions_.rawFrame->setObjectName(QStringLiteral("RawFrameAction"));
    actions_.rawFrame->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    CreateRecordMenu();

    // The records with values outside their limits, one after another.
    actions_.viewMenu->addSeparator();
    const auto addStep = [this](const QString& text, const QString& name, const QKeySequence& key) {
        QAction* action = actions_.viewMenu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(key);
        action->setEnabled(false);
        return action;
    };
    actions_.nextOutside =
        addStep(QStringLiteral("Next Record &Outside Limits"), QStringLiteral("NextOutsideAction"), QKeySequence(Qt::Key_F8));
    actions_.previousOutside = addStep(QStringLiteral("Previous Record O&utside Limits"),
                                     QStringLiteral("PreviousOutsideAction"), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    actions_.nextRed = addStep(QStringLiteral("N&ext Red Record"), QStringLiteral("NextRedAction"),
                             QKeySequence(Qt::CTRL | Qt::Key_F8));
    actions_.previousRed = addStep(QStringLiteral("Prev&ious Red Record"), QStringLiteral("PreviousRedAction"),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F8));
}

void MainWindow::CreateRecordMenu()
{
    // The navigator's steps, shown with their keys, for the whole window, wherever the
    // focus is.
    actions_.viewMenu->addSeparator();
    const QList<QAction*>& steps = static_cast<RecordNavigator*>(navigator_)->StepActions();
    actions_.previousRecord = steps.at(0);
    actions_.nextRecord = steps.at(1);
    actions_.viewMenu->addActions(steps);
    addActions(steps);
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
    const QFont captionFont = FormFont(kFontPoints, true);
    for (const GroupBoxLayout& layout : GroupBoxes()) {
        auto* box = new QGroupBox(Text(layout.caption), client);
        box->setObjectName(Text(layout.name));
        box->setFont(captionFont);
        box->setGeometry(TwipsRect(layout.left, layout.top, layout.width, layout.height));
        boxes[layout.group] = box;
    }
    // One chosen entry in the whole window: the choice is exclusive across the group boxes.
    choices_ = new QButtonGroup(this);
    choices_->setObjectName(QStringLiteral("EntryChoices"));
    choices_->setExclusive(true);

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
        auto* label = new ElidingLabel(parent);
        // Entry 1 shows only as the large satellite-time box.
        auto* value = new qav1::ValueBox(i == kSatelliteTimeEntry ? boxes.at(kSatelliteTimeGroup) : parent);
        auto* unit = new ElidingLabel(parent);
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
        choices_->addButton(option, i);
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

    chart_ = new EntryChart(locale_, chartFrame_);
    chart_->setFont(FormFont(kFontPoints));

    QWidget* bar = bottomBar_;
    statusLine_ = new qav1::StatusLine(bar);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->SetBaseFont(FormFont(kFontPoints));

    // The record's reception time at the status line's right end, over the line: the
    // line's own text keeps clear of it.
    receptionTime_ = CreateBorderlessBox(bar, QStringLiteral("ReceptionTime"));
    receptionTime_->SetBaseFont(FormFont(kFontPoints));
    receptionTime_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusLine_->setTextMargins(0, 0, BottomBar::ReceptionTimeWidth(), 0);

    counter_ = CreateBorderlessBox(bar, QStringLiteral("Counter"));
    counter_->SetBaseFont(FormFont(kFontPoints));
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ApplyFaceColours();

    // How far a run has read its capture, at the right end of the status line while it
    // runs; Esc cancels the run.
    runProgress_ = new QProgressBar(bar);
    runProgress_->setObjectName(QStringLiteral("RunProgress"));
    runProgress_->setFormat(QStringLiteral("Reading %p %"));
    runProgress_->hide();
    actions_.cancelRun = new QAction(QStringLiteral("Cancel"), this);
    actions_.cancelRun->setObjectName(QStringLiteral("CancelRun"));
    actions_.cancelRun->setShortcut(QKeySequence(Qt::Key_Escape));
    actions_.cancelRun->setShortcutContext(Qt::WindowShortcut);
    actions_.cancelRun->setEnabled(false);
    addAction(actions_.cancelRun);

    navigator_ = new RecordNavigator(bar);
    navigator_->setObjectName(QStringLiteral("Navigator"));
    navigator_->setRange(1, 1);
    navigator_->setValue(1);
    navigator_->setSingleStep(1);
    navigator_->setPageStep(1);
    // A drag counts when the thumb is released, not while it moves.
    navigator_->setTracking(false);
    navigator_->setEnabled(false);
}

void MainWindow::CreateFirstStepsHint()
{
    // Quiet text in the middle of the empty chart, until the first capture is shown; the
    // chart beneath still takes the mouse and the drops.
    firstStepsHint_ = new QLabel(kFirstStepsHint, chart_);
    firstStepsHint_->setObjectName(QStringLiteral("FirstStepsHint"));
    firstStepsHint_->setAlignment(Qt::AlignCenter);
    firstStepsHint_->setForegroundRole(QPalette::PlaceholderText);
    firstStepsHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    firstStepsHint_->setGeometry(chart_->rect());
    chart_->installEventFilter(this);
    ApplyHintColours();
}

void MainWindow::ApplyHintColours()
{
    chart_->ApplyColourScheme();
    KeepQuietTextReadable(*firstStepsHint_, chart_->chart()->backgroundBrush().color());
}

void MainWindow::SetTabOrder()
{
    QWidget* previous = nullptr;
    const auto chain = [&previous](QWidget* next) {
        if (previous != nullptr) setTabOrder(previous, next);
        previous = next;
    };
    for (const WindowRow& row : WindowRows()) chain(entryButtons_.at(Index(row.entry)));
    chain(chart_);
    chain(navigator_);
}

void MainWindow::LeaveDropsToTheWindow()
{
    // A line edit takes dropped text, and the chart's scene takes a drag and drops it.
    for (QWidget* control : centralWidget()->findChildren<QWidget*>()) control->setAcceptDrops(false);
}

void MainWindow::FitInto(const QRect& available)
{
    // The first size where the screen holds it, else as much of it as the screen holds:
    // the page scrolls, the bar at the foot stays in view.
    const QSize first = FirstSize();
    const QSize fitted = available.isValid() ? first.boundedTo(available.size() - FrameAllowance(*this)) : first;
    resize(fitted);
    if (available.isValid()) move(CentredWithin(fitted + FrameAllowance(*this), available));
}

void MainWindow::KeepPlacementIn(QSettings* settings)
{
    placement_ = settings;
    // A place on a screen that is gone is moved onto one that is there by the toolkit.
    if (settings != nullptr && settings->contains(kPlacementKey))
        restoreGeometry(settings->value(kPlacementKey).toByteArray());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (placement_ != nullptr) placement_->setValue(kPlacementKey, saveGeometry());
    QMainWindow::closeEvent(event);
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

void MainWindow::ApplyButtonColours()
{
    const IndicatorColours indicator = IndicatorColoursFor(palette());
    for (int j = kFirstControl; j <= kLastControl; ++j) {
        QRadioButton& button = *entryButtons_.at(Index(j));
        if (!indicator.fill.isValid()) {
            // A light scheme: the style's own, as ever.
            if (button.testAttribute(Qt::WA_SetPalette)) button.setPalette(QPalette());
            continue;
        }
        const bool chosen = button.isChecked();
        SetBoxColours(button, chosen ? indicator.chosenFill : indicator.fill, chosen ? indicator.chosenDot : indicator.dot);
    }
}

void MainWindow::ApplyBoxColours()
{
    const bool dark = IsDarkScheme(palette());
    const BoxColours colours = BoxColoursFor(palette());
    for (int j = kFirstControl; j <= kLastControl; ++j) {
        qav1::ValueBox& box = *valueBoxes_.at(Index(j));
        box.SetBorderColour(colours.border);
        // The placeholder 149 is never touched by a choice; before the first one a light
        // scheme leaves boxes 1 to 77 in the toolkit's colours.
        const bool chosenColours = entrySelected_ && j <= kLastEntry;
        if (j == highlighted_ && chosenColours)
            SetBoxColours(box, colours.chosenBackground, colours.chosenText);
        else if (!dark && !chosenColours && j >= kFirstDefaultColouredBox && j <= kLastDefaultColouredBox)
            box.setPalette(QPalette());
        else
            SetBoxColours(box, colours.background, colours.text);
    }
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && counter_ != nullptr) {
        ApplyFaceColours();
        ApplyBoxColours();
        ApplyButtonColours();
        ApplyHintColours();
    }
}

namespace {

// The local files a drag carries, in its order; none for anything else.
QStringList DroppedCaptures(const QMimeData* data)
{
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

}  // namespace

namespace {

// A drop is always taken as a copy, whatever the source proposes: a source that honours a
// move would delete the capture once it is read.
template <typename DropEvent>
bool AcceptAsCopy(DropEvent& event)
{
    if (DroppedCaptures(event.mimeData()).isEmpty() || !event.possibleActions().testFlag(Qt::CopyAction)) return false;
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) { AcceptAsCopy(*event); }

void MainWindow::dragMoveEvent(QDragMoveEvent* event) { AcceptAsCopy(*event); }

void MainWindow::dropEvent(QDropEvent* event)
{
    if (AcceptAsCopy(*event)) emit CapturesDropped(DroppedCaptures(event->mimeData()));
}

void MainWindow::ConnectEvents()
{
    for (int i = kFirstControl; i <= kLastControl; ++i)
        connect(entryButtons_.at(Index(i)), &QRadioButton::clicked, this, [this, i] { ChooseEntry(i, EntryChoice::ButtonsAsTheyStand); });
    for (int i = kFirstControl; i <= kLastControl; ++i) entryButtons_.at(Index(i))->installEventFilter(this);
    connect(navigator_, &QScrollBar::valueChanged, this, &MainWindow::NavigatorChanged);
    // The chosen button's indicator has colours of its own in a dark scheme.
    connect(choices_, &QButtonGroup::buttonToggled, this, [this] { ApplyButtonColours(); });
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
    TelemetryRecord scratch;
    const TelemetryRecord* record = k >= 1 ? records_->Find(static_cast<std::uint32_t>(k), scratch) : nullptr;
    for (const int i : Entries()) valueBoxes_.at(Index(i))->setText(record ? EntryText(*record, i, locale_) : QString());
    displayedRecord_ = record ? k : 0;
    // A record on show needs no first steps, though its chart may still be on its way.
    if (record != nullptr) firstStepsHint_->hide();
    ApplyLimitMarks();
    receptionTime_->setText(ReceptionTimeCaption(record));
    emit DisplayedRecordChanged(displayedRecord_);
}

void MainWindow::ApplyLimitMarks()
{
    TelemetryRecord scratch;
    const TelemetryRecord* record =
        displayedRecord_ > 0 ? records_->Find(static_cast<std::uint32_t>(displayedRecord_), scratch) : nullptr;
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
    for (QAction* step : {actions_.nextOutside, actions_.previousOutside, actions_.nextRed, actions_.previousRed})
        step->setEnabled(limits != nullptr);
    ApplyLimitMarks();
    // The chart draws the charted entry's new limits; the view starts over.
    if (chart_->ChartedEntry() > 0) PlotEntry(chart_->ChartedEntry());
    emit LimitsChanged();
}

void MainWindow::WriteCounter(int position)
{
    counter_->setText(QStringLiteral("#%1 / %2").arg(position).arg(records_->Count()));
}

void MainWindow::NavigatorChanged()
{
    const int position = navigator_->value();
    WriteCounter(position);
    if (position > 0) ShowRecord(position);
}

void MainWindow::MarkEntry(int i, bool highlight)
{
    if (i < kFirstControl || i > kLastControl) return;
    chartFrame_->setTitle(CaptionText(i));
    entrySelected_ = true;
    highlighted_ = highlight && i <= kLastEntry ? i : -1;
    ApplyBoxColours();
}

void MainWindow::MarkChosenEntry(int i)
{
    if (i < kFirstControl || i > kLastControl) return;
    if (HasChoiceButton(i)) {
        entryButtons_.at(Index(i))->setChecked(true);
        MakeTabStop(entryButtons_.at(Index(i)));
    } else {
        ClearChoice();
    }
    MarkEntry(i);
}

void MainWindow::ChooseEntry(int i, EntryChoice how)
{
    if (i < kFirstControl || i > kLastControl) return;
    switch (how) {
    case EntryChoice::ByButton:
        MarkChosenEntry(i);
        break;
    case EntryChoice::ButtonsAsTheyStand:
        MarkEntry(i);
        break;
    case EntryChoice::FromOutside:
        if (HasChoiceButton(i)) {
            MarkChosenEntry(i);
            break;
        }
        if (!IsValueEntry(i)) return;
        ClearChoice();
        MarkEntry(i, false);
        break;
    }
    if (i > kLastEntry) return;
    PlotEntry(i);
}

void MainWindow::MakeTabStop(QAbstractButton* chosen)
{
    // The group is one stop in the Tab chain, as a radio group is: Tab enters it at the
    // button last chosen (a click on a button moves the stop there by itself).
    for (QAbstractButton* button : choices_->buttons()) {
        const Qt::FocusPolicy policy = button->focusPolicy();
        button->setFocusPolicy(button == chosen ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

void MainWindow::ClearChoice()
{
    QAbstractButton* chosen = choices_->checkedButton();
    if (chosen == nullptr) return;
    // An exclusive group keeps one button checked: it lets go only while not exclusive.
    choices_->setExclusive(false);
    chosen->setChecked(false);
    choices_->setExclusive(true);
}

namespace {

// Records gathered for the chart between two calls of keepGoing: a millisecond or two,
// for the window's pacer lets it in only every few calls.
constexpr std::uint32_t kRowsPerStep = 4096;

// Value i of records 1..count, with its limits (if any), for the chart; with their times
// unless the chart has them already (another series of the same records). Given
// keepGoing, it is asked after every kRowsPerStep records: false gives up (nothing).
std::optional<ChartRows> RowsOf(const RecordSource& records, int i, const LimitsTable* limits, bool withTimes = true,
                                const MainWindow::KeepGoing& keepGoing = {})
{
    const std::uint32_t count = records.Count();
    const CatalogueEntry& entry = EntryCatalogue().at(static_cast<std::size_t>(i));
    ChartRows rows;
    rows.entry = i;
    rows.label = Text(entry.label).trimmed();
    rows.unit = Text(entry.unit).trimmed();
    if (limits != nullptr) rows.limits = limits->Of(i);
    rows.values.reserve(count);
    if (withTimes) {
        rows.satelliteTimes.reserve(count);
        rows.receptionTimes.reserve(count);
    }
    std::vector<double> satelliteTimes;
    for (std::uint64_t first = 1; first <= count; first += kRowsPerStep) {
        const auto from = static_cast<std::uint32_t>(first);
        const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, first + kRowsPerStep - 1));
        records.AppendEntryValues(i, from, to, rows.values);
        if (withTimes) {
            satelliteTimes.clear();
            records.AppendEntryValues(kSatelliteTimeEntry, from, to, satelliteTimes);
            rows.satelliteTimes.insert(rows.satelliteTimes.end(), satelliteTimes.begin(), satelliteTimes.end());
            records.AppendReceptionTimes(from, to, rows.receptionTimes);
        }
        // The records may not shrink under the steps (the commands start no other read
        // meanwhile); should they, the rows gathered are given up.
        if (keepGoing && to < count && (!keepGoing() || records.Count() < count)) return std::nullopt;
    }
    return rows;
}

}  // namespace

void MainWindow::PlotEntry(int i)
{
    if (!IsValueEntry(i)) return;
    // A new plot shows all of it: choosing an entry or opening a capture resets the view.
    chart_->SetRows(*RowsOf(*records_, i, limits_));
}

bool MainWindow::PlotEntry(int i, const KeepGoing& keepGoing)
{
    if (!IsValueEntry(i)) return false;
    // The user may chart something else while the rows are gathered: that stays.
    const std::uint64_t changedBefore = chart_->RowsChanged();
    std::optional<ChartRows> rows = RowsOf(*records_, i, limits_, true, keepGoing);
    return rows && chart_->RowsChanged() == changedBefore && chart_->SetRows(std::move(*rows), keepGoing);
}

void MainWindow::ExtendPlot()
{
    std::vector<ChartRows> rows;
    for (const int charted : chart_->ChartedEntries())
        if (IsValueEntry(charted)) rows.push_back(*RowsOf(*records_, charted, limits_));
    chart_->ExtendRows(std::move(rows));
}

void MainWindow::ToggleChartedEntry(int i)
{
    if (!IsValueEntry(i)) return;
    const std::vector<int> charted = chart_->ChartedEntries();
    const std::vector<int> after = ToggledEntries(charted, i);
    if (after.size() > charted.size()) {
        // The chart has the records' times from its first series.
        chart_->AddRows(*RowsOf(*records_, i, limits_, charted.empty()));
    } else if (after.size() < charted.size()) {
        chart_->RemoveEntry(i);
        // The entry charted first is the chosen one: when it goes, the next takes its place.
        if (charted.front() == i) ShowChosen(after.front());
    } else if (std::ranges::find(charted, i) == charted.end()) {
        ShowPassingStatus(QStringLiteral("The chart shows %1 entries at most").arg(kMostSeries));
    }
}

void MainWindow::ShowChosen(int i)
{
    const bool hasButton = HasChoiceButton(i);
    if (hasButton) {
        entryButtons_.at(Index(i))->setChecked(true);
        MakeTabStop(entryButtons_.at(Index(i)));
    } else {
        ClearChoice();
    }
    chartFrame_->setTitle(CaptionText(i));
    highlighted_ = hasButton ? i : -1;
    ApplyBoxColours();
}

bool MainWindow::AddToChart(int i)
{
    if (!IsValueEntry(i)) return false;
    const std::vector<int> charted = chart_->ChartedEntries();
    if (std::ranges::find(charted, i) != charted.end()) return true;
    ToggleChartedEntry(i);
    const std::vector<int> after = chart_->ChartedEntries();
    return std::ranges::find(after, i) != after.end();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The hint stays in the middle of the chart as the chart grows and shrinks.
    if (watched == chart_ && type == QEvent::Resize) firstStepsHint_->setGeometry(chart_->rect());
    if (type == QEvent::KeyPress && StepsFromEntryButton(watched, *static_cast<QKeyEvent*>(event))) return true;
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QMainWindow::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !mouse->modifiers().testFlag(Qt::ControlModifier))
        return QMainWindow::eventFilter(watched, event);
    const auto button = std::ranges::find(entryButtons_, watched);
    if (button == entryButtons_.end()) return QMainWindow::eventFilter(watched, event);
    // The button is not chosen by it: the release over it charts or takes away its entry.
    if (type == QEvent::MouseButtonRelease && (*button)->rect().contains(mouse->position().toPoint()))
        ToggleChartedEntry(static_cast<int>(button - entryButtons_.begin()));
    return true;
}

bool MainWindow::StepsFromEntryButton(QObject* watched, const QKeyEvent& key)
{
    const auto button = std::ranges::find(entryButtons_, watched);
    if (button == entryButtons_.end() || key.modifiers() != Qt::NoModifier) return false;
    // Left and Right step the records, as on the navigator; Up and Down move the focus to
    // the button below or above, choosing nothing: Space chooses the button with the focus.
    switch (key.key()) {
    case Qt::Key_Left: Actions().previousRecord->trigger(); return true;
    case Qt::Key_Right: Actions().nextRecord->trigger(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down: break;
    default: return false;
    }
    const int entry = static_cast<int>(button - entryButtons_.begin());
    // Down each column of a group box, then the next column, then the next group box.
    static const std::vector<WindowRow> rows = [] {
        std::vector<WindowRow> ordered(WindowRows().begin(), WindowRows().end());
        std::ranges::stable_sort(ordered, {}, [](const WindowRow& row) {
            return std::tuple(static_cast<int>(row.group), row.column, row.top);
        });
        return ordered;
    }();
    const auto here = std::ranges::find(rows, entry, &WindowRow::entry);
    if (here == rows.end()) return true;
    if (key.key() == Qt::Key_Up && here != rows.begin())
        entryButtons_.at(Index(std::prev(here)->entry))->setFocus(Qt::OtherFocusReason);
    else if (key.key() == Qt::Key_Down && std::next(here) != rows.end())
        entryButtons_.at(Index(std::next(here)->entry))->setFocus(Qt::OtherFocusReason);
    return true;
}

bool MainWindow::HasChoiceButton(int i) const
{
    return i >= kFirstControl && i <= kLastControl && entryButtons_.at(Index(i))->group() != nullptr;
}

void MainWindow::ShowDecodedCapture(int count) { ShowDecodedCapture(count, {}); }

void MainWindow::ShowDecodedCapture(int count, const KeepGoing& keepGoing)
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
    // The record first: the chart may take a while.
    MarkChosenEntry(kPresentedEntry);
    if (count > 0) ShowRecord(1);
    if (keepGoing) {
        // Given up half way, the chart shows nothing rather than the records before.
        chart_->SetRows(ChartRows{});
        PlotEntry(kPresentedEntry, keepGoing);
    } else
        PlotEntry(kPresentedEntry);
    // The records can be browsed from the keyboard at once.
    if (count > 0) navigator_->setFocus(Qt::OtherFocusReason);
    firstStepsHint_->hide();
}

void MainWindow::ShowNoCapture()
{
    firstStepsHint_->hide();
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

void MainWindow::SetStatusText(const QString& text, const QString& path)
{
    statusText_ = text;
    statusPath_ = path;
    statusLine_->ShowLasting(WithStatusNote(text), path);
}

void MainWindow::ShowPassingStatus(const QString& text, const QString& path) { statusLine_->ShowPassing(text, path); }

void MainWindow::SetStatusNote(const QString& note)
{
    statusNote_ = note;
    statusLine_->ReplaceLasting(WithStatusNote(statusText_), statusPath_);
}

QString MainWindow::WithStatusNote(const QString& text) const
{
    return statusNote_.isEmpty() ? text : text + QStringLiteral("    (") + statusNote_ + u')';
}

qav1::ValueBox* MainWindow::TimeBox() const { return valueBoxes_.at(kSatelliteTimeEntry); }

QString MainWindow::CaptionText(int i) const { return Caption(i)->text(); }
QString MainWindow::ValueText(int i) const { return ValueBox(i)->text(); }
QString MainWindow::UnitText(int i) const { return UnitLabel(i)->text(); }

}  // namespace qav1
