// Several entries on the chart: Ctrl+click and "Add to Chart", the value axes of one, two
// and three units, the legend and the tooltip of every series; the axes' titles, compact
// magnitudes and the locale's decimal separator; the view kept near the data.
#include "entry_chart.h"
#include "scratch_folder.h"

#include "chart_context_menu.h"
#include "chart_legend.h"
#include "chart_series.h"
#include "main_window.h"

#include "test_locales.h"
#include "test_files.h"
#include "window_fixtures.h"

#include "csv_export.h"

#include <QAction>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QRadioButton>
#include <QScatterSeries>
#include <QValueAxis>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <set>

using namespace qav1;
using qav1::testsupport::FixedLocale;

Q_DECLARE_METATYPE(qav1::ChartAxis)

namespace {

constexpr std::int32_t kT0 = 1292769192;  // 19.12.2010 14:33:12 UTC
constexpr int kMagX = 38;                 // "PNI Mag X", Gauss
constexpr int kMagY = 39;                 // "PNI Mag Y", Gauss
constexpr int kBattVoltage = 123;         // "Batt Voltage", V
constexpr int kBattCurrent = 13;          // "Batt Current(EPS)", mA
constexpr int kReceived = 36;             // "UHF #RX", bytes

// The texts the chart's scene shows: labels, titles and the legend's names.
QStringList SceneTexts(const EntryChart& chart)
{
    QStringList texts;
    for (const QGraphicsItem* item : chart.scene()->items()) {
        if (!item->isVisible()) continue;
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item))
            texts << text->toPlainText();
        else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
            texts << simple->text();
    }
    return texts;
}

// Those of them that are numbers in the locale: the value and record labels.
QStringList NumberTexts(const EntryChart& chart, const QLocale& locale)
{
    QStringList numbers;
    for (const QString& text : SceneTexts(chart)) {
        bool isNumber = false;
        locale.toDouble(text, &isNumber);
        if (isNumber) numbers << text;
    }
    return numbers;
}

QPoint ViewPosOf(const EntryChart& chart, QPointF data)
{
    const QPointF inChart = chart.chart()->mapToPosition(data, chart.Dots());
    return chart.mapFromScene(chart.chart()->mapToScene(inChart));
}

// The plot area in the view's coordinates.
QRect PlotInView(const EntryChart& chart)
{
    const QRectF area = chart.chart()->mapToScene(chart.chart()->plotArea()).boundingRect();
    return chart.mapFromScene(area).boundingRect();
}

void CtrlClick(QRadioButton* button) { QTest::mouseClick(button, Qt::LeftButton, Qt::ControlModifier); }

}  // namespace

class EntryChartSeriesTest : public testsupport::WindowTest {
    Q_OBJECT

private:
    // n more records ten seconds apart: record r has Mag X 0.1·r, Mag Y -0.1·r, Batt
    // Voltage 8 + 0.01·r, Batt Current 100·r, UHF #RX 1e9·r.
    void AddRecords(int n)
    {
        const int before = int(records_.Count());
        for (int r = before + 1; r <= before + n; ++r) {
            TelemetryRecord* record = records_.NextSlot();
            record->fcpuRtcSeconds = kT0 + r * 10;
            record->values[kMagX] = 0.1 * r;
            record->values[kMagY] = -0.1 * r;
            record->values[kBattVoltage] = 8.0 + 0.01 * r;
            record->values[kBattCurrent] = 100.0 * r;
            record->values[kReceived] = 1e9 * r;
        }
    }

    EntryChart& ShownChart()
    {
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) qFatal("the window is not shown");
        QCoreApplication::processEvents();
        return *window_->Chart();
    }

    static std::vector<int> Entries(std::initializer_list<int> entries) { return entries; }

private slots:
    void init() { NewWindow(); }
    void cleanup() { EndWindow(); }

    void aClickChoosesOneCtrlClickAddsAndTakesAway()
    {
        AddRecords(5);
        EntryChart& chart = ShownChart();
        for (int entry : {kMagX, kMagY, kBattVoltage, kBattCurrent}) QVERIFY(window_->HasChoiceButton(entry));
        window_->EntryButton(kMagX)->click();
        QCOMPARE(chart.ChartedEntries(), Entries({kMagX}));

        CtrlClick(window_->EntryButton(kBattVoltage));
        QCOMPARE(chart.ChartedEntries(), Entries({kMagX, kBattVoltage}));
        // The chosen entry stays chosen: button, highlight and caption.
        QVERIFY(window_->EntryButton(kMagX)->isChecked());
        QVERIFY(!window_->EntryButton(kBattVoltage)->isChecked());
        QCOMPARE(window_->ChartFrame()->title(), QStringLiteral("PNI Mag X          "));
        QCOMPARE(window_->ValueBox(kMagX)->palette().color(QPalette::Base), QColor(255, 255, 192));
        QCOMPARE(window_->ValueBox(kBattVoltage)->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(chart.SeriesValue(1, 3), 8.03);

        CtrlClick(window_->EntryButton(kMagY));
        QCOMPARE(chart.ChartedEntries(), Entries({kMagX, kBattVoltage, kMagY}));
        CtrlClick(window_->EntryButton(kBattVoltage));
        QCOMPARE(chart.ChartedEntries(), Entries({kMagX, kMagY}));
        // The series that stays keeps its colour; the next one added takes the free one.
        QCOMPARE(chart.SlotOf(1), 2);
        CtrlClick(window_->EntryButton(kBattCurrent));
        QCOMPARE(chart.SlotOf(2), 1);

        // Taking away the chosen entry makes the next one chosen: button, highlight and
        // caption follow it.
        CtrlClick(window_->EntryButton(kMagX));
        QCOMPARE(chart.ChartedEntries(), Entries({kMagY, kBattCurrent}));
        QVERIFY(window_->EntryButton(kMagY)->isChecked());
        QVERIFY(!window_->EntryButton(kMagX)->isChecked());
        QCOMPARE(window_->ChartFrame()->title(), QStringLiteral("PNI Mag Y          "));
        QCOMPARE(window_->ValueBox(kMagY)->palette().color(QPalette::Base), QColor(255, 255, 192));
        QCOMPARE(window_->ValueBox(kMagX)->palette().color(QPalette::Base), QColor(Qt::white));
        CtrlClick(window_->EntryButton(kMagX));
        QCOMPARE(chart.ChartedEntries(), Entries({kMagY, kBattCurrent, kMagX}));

        // A plain click: that entry alone, chosen as before.
        window_->EntryButton(kMagY)->click();
        QCOMPARE(chart.ChartedEntries(), Entries({kMagY}));
        QVERIFY(window_->EntryButton(kMagY)->isChecked());
        // The only series stays.
        CtrlClick(window_->EntryButton(kMagY));
        QCOMPARE(chart.ChartedEntries(), Entries({kMagY}));
    }

    void atMostEightSeries()
    {
        AddRecords(3);
        ShownChart();
        window_->ChooseEntry(kMagX);
        const std::vector<int> more{kMagY, 40, 41, 42, 43, 44, 45, 46};
        for (int entry : more) QVERIFY(window_->HasChoiceButton(entry));
        for (int entry : more) CtrlClick(window_->EntryButton(entry));
        QCOMPARE(window_->Chart()->ChartedEntries(), Entries({kMagX, kMagY, 40, 41, 42, 43, 44, 45}));
        QCOMPARE(window_->StatusLine()->text(), QStringLiteral("The chart shows 8 entries at most"));
        // Every series in its own slot.
        std::set<int> used;
        for (int k = 0; k < kMostSeries; ++k) used.insert(window_->Chart()->SlotOf(k));
        QCOMPARE(int(used.size()), kMostSeries);
    }

    void addToChartAddsBesideTheOthers()
    {
        AddRecords(3);
        ShownChart();
        window_->ChooseEntry(kMagX);
        QVERIFY(window_->AddToChart(kReceived));
        QVERIFY(window_->AddToChart(kReceived));  // once is enough
        QVERIFY(!window_->AddToChart(2));        // a clock is never charted
        QCOMPARE(window_->Chart()->ChartedEntries(), Entries({kMagX, kReceived}));
    }

    void theValueAxesOfOneTwoAndThreeUnits()
    {
        AddRecords(10);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        QCOMPARE(chart.ValueAxis()->titleText(), QStringLiteral("Gauss"));
        QCOMPARE(chart.ValueAxis()->alignment(), Qt::AlignLeft);
        QCOMPARE(chart.LegendEntry(0)->name(), QStringLiteral("PNI Mag X (Gauss)"));
        QVERIFY(chart.Legend()->isVisible());
        QCOMPARE(chart.Legend()->Item(0)->text(), QStringLiteral("PNI Mag X (Gauss)"));

        // One unit: one axis, over both series' values.
        QVERIFY(window_->AddToChart(kMagY));
        QCOMPARE(chart.ValueAxisOf(0), chart.ValueAxisOf(1));
        QCOMPARE(chart.AxesPlan().right, -1);
        QVERIFY(chart.ValueAxis()->min() <= -1.0 && chart.ValueAxis()->max() >= 1.0);

        // Two units: the second on the right.
        QVERIFY(window_->AddToChart(kBattVoltage));
        QValueAxis* volts = chart.ValueAxisOf(2);
        QCOMPARE(volts->alignment(), Qt::AlignRight);
        QVERIFY(volts->isVisible());
        QCOMPARE(volts->titleText(), QStringLiteral("V"));
        QVERIFY(volts->min() <= 8.01 && volts->max() >= 8.1 && volts->max() < 9.0);
        QCOMPARE(chart.LegendEntry(2)->name(), QStringLiteral("Batt Voltage (V)"));
        QVERIFY(!chart.ContextMenu()->LeftAxisMenu()->menuAction()->isVisible());

        // Three: the third's axis is not on view; the legend gives its range.
        QVERIFY(window_->AddToChart(kBattCurrent));
        QValueAxis* milliamps = chart.ValueAxisOf(3);
        QVERIFY(!milliamps->isVisible());
        const QString range = QStringLiteral("%1 \u2026 %2").arg(milliamps->min()).arg(milliamps->max());
        QCOMPARE(chart.LegendEntry(3)->name(), QStringLiteral("Batt Current(EPS) (mA, ") + range + u')');
        QVERIFY(milliamps->min() <= 100.0 && milliamps->max() >= 1000.0);

        // The user puts mA on the right: V gives way and shows its range in the legend.
        QVERIFY(chart.ContextMenu()->RightAxisMenu()->menuAction()->isVisible());
        QAction* choice = nullptr;
        for (QAction* action : chart.ContextMenu()->RightAxisMenu()->actions())
            if (action->text() == QStringLiteral("mA")) choice = action;
        QVERIFY(choice != nullptr);
        choice->trigger();
        QCOMPARE(chart.ValueAxisOf(3)->alignment(), Qt::AlignRight);
        QVERIFY(chart.ValueAxisOf(3)->isVisible());
        QVERIFY(!chart.ValueAxisOf(2)->isVisible());
        QCOMPARE(chart.ValueAxis()->titleText(), QStringLiteral("Gauss"));
        QVERIFY(chart.LegendEntry(2)->name().startsWith(QStringLiteral("Batt Voltage (V, ")));
        QCOMPARE(chart.LegendEntry(3)->name(), QStringLiteral("Batt Current(EPS) (mA)"));
    }

    // Eight series, in four units: every legend entry stands whole, with its unit and, for
    // the series of units without an axis on view, their range; the entries wrap into rows
    // below the plot, and each has a tooltip.
    void eightSeriesHaveWholeLegendEntriesInRows()
    {
        AddRecords(5);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        for (int entry : {kMagY, kBattVoltage, kBattCurrent, kReceived, 40, 41, 121}) QVERIFY(window_->AddToChart(entry));
        QCOMPARE(chart.SeriesCount(), 8);
        QCoreApplication::processEvents();
        const ChartLegend& legend = *chart.Legend();
        QVERIFY(legend.isVisible());
        QVERIFY(!legend.IsBeside());
        QCOMPARE(legend.ItemCount(), 8);
        const QRect plot = PlotInView(chart);
        QList<QRect> placed;
        int offAxes = 0;
        for (int k = 0; k < 8; ++k) {
            const LegendItem& item = *legend.Item(k);
            const QString name = item.text();
            const QString where = QStringLiteral("%1 %2").arg(k).arg(name);
            QCOMPARE(name, chart.LegendEntry(k)->name());
            const QRect place = item.geometry().translated(legend.pos());
            QVERIFY2(item.isVisible() && item.width() >= item.sizeHint().width(), qPrintable(where));
            QVERIFY2(chart.rect().contains(place), qPrintable(where));
            QVERIFY2(place.top() > plot.bottom(), qPrintable(where));
            for (const QRect& other : placed) QVERIFY2(!other.intersects(place), qPrintable(where));
            placed << place;
            const int unit = chart.AxesPlan().unitOfSeries[std::size_t(k)];
            const QString unitText = chart.AxesPlan().units[std::size_t(unit)];
            if (!unitText.isEmpty()) QVERIFY2(name.contains(QStringLiteral("(") + unitText), qPrintable(where));
            const bool onView = unit == chart.AxesPlan().left || unit == chart.AxesPlan().right;
            QCOMPARE(name.contains(QChar(0x2026)), !onView);
            offAxes += onView ? 0 : 1;
            QVERIFY2(item.toolTip().contains(chart.LegendEntry(k)->name().section(QStringLiteral(" ("), 0, 0)),
                     qPrintable(item.toolTip()));
        }
        QVERIFY(offAxes >= 2);  // mA and bytes at least have no axis on view
        // More than one row: the names do not fit side by side in the chart's width.
        QVERIFY(legend.height() >= 2 * legend.Item(0)->height());
    }

    // A wide chart has its legend beside the plot, one entry under another.
    void aWideChartHasTheLegendBesideThePlot()
    {
        AddRecords(5);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        for (int entry : {kBattVoltage, kBattCurrent, kReceived}) QVERIFY(window_->AddToChart(entry));
        window_->resize(1900, 1000);
        QTRY_VERIFY(chart.width() > 1800);
        QCoreApplication::processEvents();
        const ChartLegend& legend = *chart.Legend();
        QVERIFY(legend.IsBeside());
        QVERIFY(chart.rect().contains(legend.geometry()));
        QVERIFY(PlotInView(chart).right() < legend.geometry().left());
        for (int k = 1; k < legend.ItemCount(); ++k)
            QVERIFY(legend.Item(k)->geometry().top() >= legend.Item(k - 1)->geometry().bottom());
    }

    // A click on a legend entry hides its series; another shows it again.
    void aClickOnALegendEntryHidesAndShowsItsSeries()
    {
        AddRecords(10);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        window_->AddToChart(kBattVoltage);
        const auto drawn = [&chart](int k) {
            bool all = chart.Dots(k)->isVisible();
            for (const QLineSeries* piece : chart.Pieces(k)) all = all && piece->isVisible();
            return all;
        };
        const auto hidden = [&chart](int k) {
            bool none = !chart.Dots(k)->isVisible();
            for (const QLineSeries* piece : chart.Pieces(k)) none = none && !piece->isVisible();
            return none;
        };
        LegendItem* volts = chart.Legend()->Item(1);
        QTest::mouseClick(volts, Qt::LeftButton);
        QVERIFY(!chart.IsSeriesShown(1));
        QVERIFY(hidden(1));
        QVERIFY(drawn(0));
        QVERIFY(!chart.Legend()->Item(1)->isChecked());
        QVERIFY(chart.Legend()->Item(1)->toolTip().endsWith(QStringLiteral("Click to show it")));
        const QPoint atFour = ViewPosOf(chart, QPointF(4, 0.4));
        QVERIFY(!chart.ToolTipAt(atFour).contains(QStringLiteral("Batt Voltage")));
        // A redraw (a zoom) keeps it hidden.
        chart.SetView({.xMin = 2, .xMax = 8, .yMin = chart.View().yMin, .yMax = chart.View().yMax});
        QVERIFY(hidden(1));

        QTest::mouseClick(chart.Legend()->Item(1), Qt::LeftButton);
        QVERIFY(chart.IsSeriesShown(1));
        QVERIFY(drawn(1));
        QVERIFY(chart.ToolTipAt(atFour).contains(QStringLiteral("Batt Voltage")));
    }

    void theTooltipGivesEverySeriesAtTheRecord()
    {
        AddRecords(10);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        window_->AddToChart(kBattVoltage);
        window_->AddToChart(kMagY);
        const QPoint atFour = ViewPosOf(chart, QPointF(4, 0.4));
        QCOMPARE(chart.ToolTipAt(atFour + QPoint(0, 25)), QStringLiteral("#4  19.12.2010 14:33:52\n"
                                                                         "PNI Mag X  0.40 Gauss\n"
                                                                         "Batt Voltage  8.04 V\n"
                                                                         "PNI Mag Y  -0.40 Gauss"));
    }

    void theAxesAreTitledWithWhatTheyCount()
    {
        AddRecords(10);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        QCOMPARE(chart.RowAxis()->titleText(), QStringLiteral("Record number"));
        QCOMPARE(chart.ValueAxis()->titleText(), QStringLiteral("Gauss"));
        chart.SetAxis(ChartAxis::SatelliteTime);
        QCOMPARE(chart.TimeAxis()->titleText(), QStringLiteral("Satellite time (UTC)"));
        QCoreApplication::processEvents();
        // The picture carries the titles and the legend: they are drawn inside the chart.
        const QStringList texts = SceneTexts(chart);
        QVERIFY(texts.contains(QStringLiteral("Satellite time (UTC)")));
        QVERIFY(texts.contains(QStringLiteral("Gauss")));
        // The legend stands inside the chart, below the plot.
        const ChartLegend& legend = *chart.Legend();
        QVERIFY(legend.isVisible());
        QCOMPARE(legend.Item(0)->text(), QStringLiteral("PNI Mag X (Gauss)"));
        QVERIFY(chart.rect().contains(legend.geometry()));
        QVERIFY(PlotInView(chart).bottom() < legend.geometry().top());
    }

    void hugeValuesAreLabelledCompactly()
    {
        AddRecords(5);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kReceived);
        QCoreApplication::processEvents();
        // 1e9 to 5e9 bytes: the axis counts billions and says so once.
        QCOMPARE(chart.ValueAxis()->titleText(), QStringLiteral("×10⁹ bytes"));
        QVERIFY(chart.ValueAxis()->max() <= 10.0);
        QCOMPARE(chart.Pieces().front()->at(4).y(), 5.0);
        // The data keep their values: the view, the tooltip.
        QVERIFY(chart.View().yMax >= 5e9);
        QVERIFY(chart.ToolTipAt(ViewPosOf(chart, QPointF(5, 5.0))).endsWith(QStringLiteral(" 5000000000 bytes")));
        const QStringList numbers = NumberTexts(chart, QLocale::c());
        QVERIFY(numbers.size() >= 6);  // values and record numbers
        for (const QString& label : numbers) QVERIFY2(label.size() <= 5, qPrintable(label));
        for (const QString& text : SceneTexts(chart)) QVERIFY2(!text.contains(u'\u2026'), qPrintable(text));

        // Forty digits.
        records_.Slot(5).values[kReceived] = 4.2e39;
        window_->ChooseEntry(kReceived);
        QCoreApplication::processEvents();
        QCOMPARE(chart.ValueAxis()->titleText(), QStringLiteral("×10³⁹ bytes"));
        for (const QString& label : NumberTexts(chart, QLocale::c())) QVERIFY2(label.size() <= 5, qPrintable(label));
    }

    void theAxisWritesTheWindowsDecimalSeparator()
    {
        records_.NextSlot()->values[kMagX] = 0.1;
        records_.NextSlot()->values[kMagX] = 0.5;
        window_ = std::make_unique<MainWindow>(records_, testsupport::German());
        window_->ApplyCatalogueCaptions();
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        QCoreApplication::processEvents();
        const QStringList numbers = NumberTexts(chart, QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(numbers.contains(QStringLiteral("0,2")));
        for (const QString& label : SceneTexts(chart)) QVERIFY2(!label.contains(u'.'), qPrintable(label));
    }

    void theRangeOnViewIsTextThatCanBeTyped()
    {
        AddRecords(100);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        QLineEdit* box = chart.RangeBox();
        QCOMPARE(box->text(), QStringLiteral("1 \u2013 100"));
        // Records ten seconds apart from 14:33:22 on.
        chart.SetAxis(ChartAxis::SatelliteTime);
        QCOMPARE(box->text(), QStringLiteral("19.12.2010 14:33:22 \u2013 19.12.2010 14:49:52"));

        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("19.12.2010 14:35:00 - 19.12.2010 14:40:00"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(chart.View().xMin, (kT0 + 108) * 1000.0);
        QCOMPARE(chart.View().xMax, (kT0 + 408) * 1000.0);
        QCOMPARE(box->text(), QStringLiteral("19.12.2010 14:35:00 \u2013 19.12.2010 14:40:00"));

        // A text that names no range changes nothing, and the box shows the range again.
        const ViewRange before = chart.View();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("later"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(chart.View(), before);
        QCOMPARE(box->text(), QStringLiteral("19.12.2010 14:35:00 \u2013 19.12.2010 14:40:00"));
    }

    // The span is the view's horizontal range: its first and last record are those on or
    // just inside its edges.
    void theSpansFirstAndLastRecordAreAtItsEdges_data()
    {
        QTest::addColumn<ChartAxis>("axis");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // Record r is drawn at r, or at kT0 + 10·r seconds.
        QTest::newRow("records on the edges") << ChartAxis::RecordNumber << 10.0 << 20.0 << 10 << 20;
        QTest::newRow("edges between records") << ChartAxis::RecordNumber << 9.5 << 20.5 << 10 << 20;
        QTest::newRow("just past the records") << ChartAxis::RecordNumber << 10.01 << 19.99 << 11 << 19;
        QTest::newRow("times on the edges")
            << ChartAxis::SatelliteTime << (kT0 + 100) * 1000.0 << (kT0 + 200) * 1000.0 << 10 << 20;
        QTest::newRow("a millisecond inside")
            << ChartAxis::SatelliteTime << (kT0 + 100) * 1000.0 + 1 << (kT0 + 200) * 1000.0 - 1 << 11 << 19;
    }

    void theSpansFirstAndLastRecordAreAtItsEdges()
    {
        QFETCH(ChartAxis, axis);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, first);
        QFETCH(int, last);
        AddRecords(25);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        chart.SetAxis(axis);
        chart.SetView({.xMin = from, .xMax = to, .yMin = chart.FullView().yMin, .yMax = chart.FullView().yMax});
        std::vector<int> expected;
        for (int r = first; r <= last; ++r) expected.push_back(r);
        QCOMPARE(chart.RowsInView(), expected);
    }

    // "Export Span…" writes the span's lines of the export, all entries or the charted
    // ones, where the user chose; the status line confirms it.
    void anExportedSpanIsTheWholeExportsLinesOfIt()
    {
        AddRecords(25);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        window_->AddToChart(kBattVoltage);
        chart.SetView({.xMin = 6.5, .xMax = 9.0, .yMin = chart.FullView().yMin, .yMax = chart.FullView().yMax});
        testsupport::ScratchFolder dir;
        chart.SetCapturePath(dir.filePath(QStringLiteral("pass1.kss")));
        const QString path = dir.filePath(QStringLiteral("span.csv"));
        QString proposed;
        bool chartedOnly = false;
        spanExport_->SetFileChooser([&](QWidget*, const QString& proposal) {
            proposed = proposal;
            return SpanFileChoice{.path = path, .format = ExportFormat::Csv, .chartedOnly = chartedOnly};
        });
        chart.ContextMenu()->ExportSpan()->trigger();
        QCOMPARE(proposed, dir.filePath(QStringLiteral("pass1-span.csv")));
        QCOMPARE(window_->StatusLine()->text(), path + QStringLiteral(" written"));

        QBuffer whole;
        whole.open(QIODevice::WriteOnly);
        QVERIFY(WriteCsvExport(whole, records_, FixedLocale()));
        const QList<QByteArray> lines = whole.data().split('\n');
        QByteArray expected = lines[0] + '\n';
        for (int r = 7; r <= 9; ++r) expected += lines[r] + '\n';
        QCOMPARE(testsupport::Contents(path), expected);

        // Only the charted entries: the time and their two columns, in the export's order.
        chartedOnly = true;
        chart.ContextMenu()->ExportSpan()->trigger();
        const QList<QByteArray> charted = testsupport::Contents(path).split('\n');
        QCOMPARE(charted.size(), 5);  // header, records 7 to 9, and the end
        QCOMPARE(charted[0], QByteArray("FCPU_Time;PNI Mag X          ;Batt Voltage       ;\r"));
        QCOMPARE(charted[1], QByteArray("19.12.2010 14:34:22;0.70;8.07;\r"));
    }

    // Records that arrive while following extend every series.
    void arrivingRecordsExtendEverySeries()
    {
        AddRecords(5);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        window_->AddToChart(kBattVoltage);
        AddRecords(3);
        window_->ExtendPlot();
        QCOMPARE(chart.ChartedEntries(), Entries({kMagX, kBattVoltage}));
        QCOMPARE(chart.RowCount(), 8);
        QCOMPARE(chart.SeriesValue(0, 8), 0.8);
        QCOMPARE(chart.SeriesValue(1, 8), 8.08);
        QCOMPARE(chart.View(), chart.FullView());
        QCOMPARE(chart.View().xMax, 8.0);
        QCOMPARE(chart.Pieces(1).front()->points().back(), QPointF(8, 8.08));
    }

    // In a dark scheme every series takes the lighter colour of its slot, legend included.
    void aDarkSchemeLightensEverySeries()
    {
        AddRecords(5);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        window_->AddToChart(kBattVoltage);
        window_->AddToChart(kMagY);
        QPalette dark = chart.palette();
        dark.setColor(QPalette::Window, QColor(53, 53, 53));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(35, 35, 35));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        chart.setPalette(dark);
        QVERIFY(chart.HasDarkTheme());
        for (int k = 0; k < chart.SeriesCount(); ++k) {
            const QColor expected = StyleOfSlot(chart.SlotOf(k)).dark;
            QCOMPARE(chart.LegendEntry(k)->pen().color(), expected);
            QCOMPARE(chart.Dots(k)->brush().color(), expected);
            for (const QLineSeries* piece : chart.Pieces(k)) QCOMPARE(piece->pen().color(), expected);
        }
        // A series added in the dark is dark from the start.
        window_->AddToChart(kBattCurrent);
        QCOMPARE(chart.Pieces(3).front()->pen().color(), StyleOfSlot(chart.SlotOf(3)).dark);
    }

    void zoomingOutStopsNearTheData()
    {
        AddRecords(25);
        EntryChart& chart = ShownChart();
        window_->ChooseEntry(kMagX);
        const ViewRange whole = chart.FullView();
        const QPoint middle = chart.viewport()->rect().center();
        for (int notch = 0; notch < 20; ++notch) {
            QWheelEvent wheel(middle, chart.viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(chart.viewport(), &wheel);
        }
        // A twentieth of the whole on either side at the most: records 1 - 1.2 to 25 + 1.2.
        QCOMPARE(chart.View().xMin, -0.2);
        QCOMPARE(chart.View().xMax, 26.2);
        QVERIFY(chart.View().yMin >= whole.yMin - whole.Height() / 20 - 1e-12);
        QVERIFY(chart.View().yMax <= whole.yMax + whole.Height() / 20 + 1e-12);
        // A drag does not take it further either.
        QTest::mousePress(chart.viewport(), Qt::LeftButton, Qt::NoModifier, middle);
        QTest::mouseMove(chart.viewport(), middle + QPoint(200, 0));
        QTest::mouseRelease(chart.viewport(), Qt::LeftButton, Qt::NoModifier, middle + QPoint(200, 0));
        QCOMPARE(chart.View().xMin, -0.2);
    }
};

QTEST_MAIN(EntryChartSeriesTest)
#include "entry_chart_series_test.moc"
