#include "main_window.h"

#include "entry_catalogue.h"
#include "entry_chart.h"
#include "fitted_font.h"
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
#include <map>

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

QString ControlName(const char* array, int index)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(index);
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

Form1::Form1(const RecordTable& records, RenderLocale locale, QWidget* parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                      Qt::MSWindowsFixedSizeDialogHint),
      records_(records), locale_(std::move(locale))
{
    setObjectName(QStringLiteral("Form1"));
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

void Form1::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));

    // The captions read as before; the underlined letters reach them with Alt.
    mnuFile_ = bar->addMenu(QStringLiteral("&File"));
    mnuFile_->setObjectName(QStringLiteral("MnuFile"));
    menuFileOpen_ = mnuFile_->addAction(QStringLiteral("&Open"));
    menuFileOpen_->setObjectName(QStringLiteral("MenuFileOpen"));
    menuFileOpen_->setShortcuts(StandardKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    // Off at start: the program remembers no settings from one start to the next.
    menuFileFollow_ = mnuFile_->addAction(QStringLiteral("&Follow Capture"));
    menuFileFollow_->setObjectName(QStringLiteral("MenuFileFollow"));
    menuFileFollow_->setCheckable(true);
    menuFileFollow_->setChecked(false);
    menuFileExit_ = mnuFile_->addAction(QStringLiteral("E&xit"));
    menuFileExit_->setObjectName(QStringLiteral("MenuFileExit"));
    menuFileExit_->setShortcuts(StandardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));

    mnuSettings_ = bar->addMenu(QStringLiteral("&TLM File"));
    mnuSettings_->setObjectName(QStringLiteral("MnuSettings"));
    writeTlmFile_ = mnuSettings_->addAction(QStringLiteral("&Write TLM File"));
    writeTlmFile_->setObjectName(QStringLiteral("WriteTLMFile"));
    // Writing the report is the window's one way of saving what it shows.
    writeTlmFile_->setShortcuts(StandardKeys(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));

    // These two act directly from the menu bar, without a drop-down menu.
    mnuLayout_ = bar->addAction(QStringLiteral("&Board Layout"));
    mnuLayout_->setObjectName(QStringLiteral("MnuLayout"));
    mnuInfo_ = bar->addAction(QStringLiteral("&Info"));
    mnuInfo_->setObjectName(QStringLiteral("MnuInfo"));

    // Every entry and the raw frame of the record on display, after the menus above.
    mnuView_ = bar->addMenu(QStringLiteral("&View"));
    mnuView_->setObjectName(QStringLiteral("MnuView"));
    menuViewAllEntries_ = mnuView_->addAction(QStringLiteral("&All Entries"));
    menuViewAllEntries_->setObjectName(QStringLiteral("MenuViewAllEntries"));
    menuViewRawFrame_ = mnuView_->addAction(QStringLiteral("&Raw Frame"));
    menuViewRawFrame_->setObjectName(QStringLiteral("MenuViewRawFrame"));
}

void Form1::CreateEntryControls(QWidget* client)
{
    line1_ = new QFrame(client);
    line1_->setObjectName(QStringLiteral("Line1"));
    line1_->setFrameShape(QFrame::HLine);
    line1_->setFrameShadow(QFrame::Plain);
    line1_->setLineWidth(1);
    // From (0, 120) to (13560, 120): it runs on past the right edge of the client area.
    line1_->setGeometry(0, Px(120), Px(13560), 1);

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

    std::array<const WindowRow*, kLastIndex + 1> rowOf{};
    for (const WindowRow& row : WindowRows()) rowOf.at(Index(row.entry)) = &row;

    // The entries without a row keep their texts in controls that are never shown.
    auto* held = new QWidget(client);
    held->setObjectName(QStringLiteral("HeldEntries"));
    held->hide();

    const QFont regular = FormFont(kFontPoints);
    for (int i = kFirstIndex; i <= kLastIndex; ++i) {
        const WindowRow* row = rowOf.at(Index(i));
        QWidget* parent = row ? static_cast<QWidget*>(boxes.at(row->group)) : held;

        auto* option = new QRadioButton(parent);
        auto* label = new QLabel(parent);
        // Entry 1 shows only as the large satellite-time box.
        auto* value = new ValueBox(i == kSatelliteTimeEntry ? boxes.at(kSatelliteTimeGroup) : parent);
        auto* unit = new QLabel(parent);
        option->setObjectName(ControlName("Option1", i));
        label->setObjectName(ControlName("Label1", i));
        value->setObjectName(ControlName("Text1", i));
        unit->setObjectName(ControlName("Label2", i));
        for (QWidget* control : {static_cast<QWidget*>(option), static_cast<QWidget*>(label),
                                 static_cast<QWidget*>(unit)})
            control->setFont(regular);
        value->SetBaseFont(regular);
        label->setTextFormat(Qt::PlainText);
        unit->setTextFormat(Qt::PlainText);
        // Boxes 1..77 start with the toolkit's default background and text, the others
        // white with black text.
        if (i == 0 || i >= 78) SetBoxColours(*value, kWhite, kBlack);

        option1_.at(Index(i)) = option;
        label1_.at(Index(i)) = label;
        text1_.at(Index(i)) = value;
        label2_.at(Index(i)) = unit;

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

    ValueBox* satelliteTime = text1_.at(kSatelliteTimeEntry);
    satelliteTime->SetBaseFont(FormFont(kSatelliteTimePoints, true));
    satelliteTime->setGeometry(
        TwipsRect(kSatelliteTimeLeft, kSatelliteTimeTop, kSatelliteTimeWidth, kSatelliteTimeHeight));
}

void Form1::CreateChartAndStatus(QWidget* client)
{
    frame1_ = new QGroupBox(client);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame1_->setFont(FormFont(kChartCaptionPoints, true));
    frame1_->setGeometry(TwipsRect(120, 6840, 11775, 4455));

    chart_ = new EntryChart(locale_, frame1_);
    chart_->setFont(FormFont(kFontPoints));
    chart_->setGeometry(TwipsRect(120, 240, 11535, 4095));

    text4_ = new QLineEdit(client);
    text4_->setObjectName(QStringLiteral("Text4"));
    text4_->setReadOnly(true);
    text4_->setFrame(false);
    text4_->setGeometry(TwipsRect(120, 11400, 9255, 285));

    text2_ = CreateBorderlessBox(client, QStringLiteral("Text2"));
    text2_->SetBaseFont(FormFont(kFontPoints));
    text2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text2_->setGeometry(TwipsRect(9480, 11400, 975, 285));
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

    hScroll1_ = new RecordNavigator(client);
    hScroll1_->setObjectName(QStringLiteral("HScroll1"));
    hScroll1_->setGeometry(TwipsRect(10560, 11400, 1335, 375));
    hScroll1_->setRange(1, 1);
    hScroll1_->setValue(1);
    hScroll1_->setSingleStep(1);
    hScroll1_->setPageStep(1);
    // A drag counts when the thumb is released, not while it moves.
    hScroll1_->setTracking(false);
    hScroll1_->setEnabled(false);
}

void Form1::FitInto(const QRect& available)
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

void Form1::ApplyFaceColours()
{
    const QPalette scheme = palette();
    const QColor face = scheme.color(QPalette::Window);
    const QColor text = scheme.color(QPalette::WindowText);
    // The status line keeps its grey where the scheme's face colour leaves it readable.
    SetBoxColours(*text4_, face, ReadableOn(kStatusGrey, face, text));
    SetBoxColours(*text2_, face, text);
}

void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && text2_ != nullptr)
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

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedCapture(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event)
{
    const QString path = DroppedCapture(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    emit CaptureDropped(path);
}

void Form1::ConnectEvents()
{
    for (int i = kFirstIndex; i <= kLastIndex; ++i)
        connect(option1_.at(Index(i)), &QRadioButton::clicked, this, [this, i] { SelectEntry(i); });
    connect(hScroll1_, &QScrollBar::valueChanged, this, &Form1::NavigatorChanged);
}

void Form1::ApplyCatalogueCaptions()
{
    const auto& catalogue = EntryCatalogue();
    for (const int i : Entries()) label1_.at(Index(i))->setText(Text(catalogue.at(Index(i)).label));
    for (const int i : Entries()) {
        const QString unit = Text(catalogue.at(Index(i)).unit);
        label2_.at(Index(i))->setText(unit);
        text1_.at(Index(i))->SetUnit(ShowsUnit(i) ? unit.trimmed() : QString());
    }
    // A caption that the window's font would cut is set narrower.
    const QFont regular = FormFont(kFontPoints);
    for (const int i : Entries()) {
        FitLabel(*label1_.at(Index(i)), regular);
        FitLabel(*label2_.at(Index(i)), regular);
    }
}

void Form1::ClearValueTexts()
{
    for (const int i : Entries()) text1_.at(Index(i))->clear();
    emit ValueTextsCleared();
    emit DisplayedRecordChanged(0);
}

void Form1::ShowRecord(int k)
{
    const TelemetryRecord* record = k >= 1 ? records_.Find(static_cast<std::uint32_t>(k)) : nullptr;
    for (const int i : Entries()) text1_.at(Index(i))->setText(record ? EntryText(*record, i, locale_) : QString());
    emit DisplayedRecordChanged(record ? k : 0);
}

void Form1::WriteCounter(int position)
{
    text2_->setText(QStringLiteral("#%1 / %2").arg(position).arg(records_.Count()));
}

void Form1::NavigatorChanged()
{
    const int position = hScroll1_->value();
    WriteCounter(position);
    if (position > 0) ShowRecord(position);
}

void Form1::SelectEntry(int i)
{
    if (i < kFirstIndex || i > kLastIndex) return;
    frame1_->setTitle(LabelText(i));
    // Boxes 0..148 turn white; the placeholder 149 is never touched.
    for (int j = kFirstIndex; j <= kLastEntry; ++j)
        if (j != i) SetBoxColours(*text1_.at(Index(j)), kWhite, kBlack);
    if (i > kLastEntry) return;
    SetBoxColours(*text1_.at(Index(i)), kLightYellow, kBlack);
    PlotEntry(i);
}

void Form1::ChooseEntry(int i)
{
    if (i < kFirstIndex || i > kLastIndex) return;
    option1_.at(Index(i))->setChecked(true);
    SelectEntry(i);
}

void Form1::PlotEntry(int i)
{
    if (!IsValueEntry(i)) return;
    const std::uint32_t count = records_.Count();
    const CatalogueEntry& entry = EntryCatalogue().at(Index(i));
    ChartRows rows;
    rows.entry = i;
    rows.label = Text(entry.label).trimmed();
    rows.unit = Text(entry.unit).trimmed();
    rows.values.reserve(count);
    rows.satelliteTimes.reserve(count);
    for (std::uint32_t r = 1; r <= count; ++r) {
        const TelemetryRecord& record = records_.Slot(r);
        rows.values.push_back(EntryValue(record, i));
        rows.satelliteTimes.push_back(record.fcpuRtcSeconds);
    }
    // A new plot shows all of it: choosing an entry or opening a capture resets the view.
    chart_->SetRows(std::move(rows));
}

void Form1::ChartEntry(int i)
{
    if (!IsValueEntry(i)) return;
    frame1_->setTitle(LabelText(i));
    PlotEntry(i);
}

bool Form1::HasChoiceButton(int i) const
{
    return i >= kFirstIndex && i <= kLastIndex && option1_.at(Index(i))->group() != nullptr;
}

void Form1::ShowDecodedCapture(int count)
{
    // The navigator goes back to record 1 first, so the counter names the record shown.
    hScroll1_->setEnabled(count > 0);
    if (count > 0) {
        hScroll1_->setMinimum(1);
        hScroll1_->setValue(1);
        hScroll1_->setMaximum(count);
    } else {
        hScroll1_->setRange(0, 0);
    }
    WriteCounter(count > 0 ? hScroll1_->value() : 0);
    // Choosing the entry charts it; charting it once more would change nothing.
    ChooseEntry(kPresentedEntry);
    if (count > 0) ShowRecord(1);
    // The records can be browsed from the keyboard at once.
    if (count > 0) hScroll1_->setFocus(Qt::OtherFocusReason);
}

void Form1::ShowNoCapture()
{
    hScroll1_->setEnabled(false);
    hScroll1_->setRange(0, 0);
    WriteCounter(0);
    ClearValueTexts();
    chart_->SetRows(ChartRows{});
}

void Form1::ShowRunProgress(std::uint64_t bytesRead, std::uint64_t size)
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

void Form1::EndRunProgress() { runProgress_->hide(); }

void Form1::SetCapturePath(const QString& path) { chart_->SetCapturePath(path); }

void Form1::SetStatusText(const QString& text) { text4_->setText(text); }

QString Form1::LabelText(int i) const { return Label1(i)->text(); }
QString Form1::ValueText(int i) const { return Text1(i)->text(); }
QString Form1::UnitText(int i) const { return Label2(i)->text(); }

}  // namespace qav1
