// The chart's view in the window: zoom, pan, reset, more detail when zoomed in, copying and
// saving its picture, and the window's own state left as it was by all of it.
#include "entry_chart.h"
#include "scratch_folder.h"

#include "chart_context_menu.h"
#include "main_window.h"
#include "window_style.h"

#include "window_fixtures.h"

#include <QAction>
#include <QChart>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QRadioButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QValueAxis>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

using namespace qav1;

namespace {

constexpr int kCharted = 38;
constexpr std::int32_t kT0 = 1292769192;  // 19.12.2010 14:33:12 UTC

double ValueOfRow(int row) { return std::sin(row / 7.0) + (row % 5) * 0.1; }

// The chart's own mapping between its data and its view, not the one under test.
QPoint ViewPosOf(const EntryChart& chart, QPointF data)
{
    const QPointF inChart = chart.chart()->mapToPosition(data, chart.Dots());
    return chart.mapFromScene(chart.chart()->mapToScene(inChart));
}

QPointF DataAt(const EntryChart& chart, QPoint viewPos)
{
    const QPointF inChart = chart.chart()->mapFromScene(chart.mapToScene(viewPos));
    return chart.chart()->mapToValue(inChart, chart.Dots());
}

// The wheel zooms the chart only with Ctrl held. The event comes as the window system's
// would: an event the chart leaves goes on to the widgets around it.
void Wheel(EntryChart& chart, QPoint at, int angle, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    QWheelEvent wheel(at, chart.viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // Delivered as the window system delivers it: spontaneous, so that a wheel the chart
    // leaves alone goes on to the widgets around it (sendEvent would make it synthetic).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(chart.viewport(), &wheel);
}

void Drag(EntryChart& chart, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mousePress(chart.viewport(), Qt::LeftButton, modifiers, from);
    QTest::mouseMove(chart.viewport(), (from + to) / 2);
    QTest::mouseMove(chart.viewport(), to);
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, modifiers, to);
}

bool Near(double actual, double expected, double span) { return std::abs(actual - expected) <= span * 1e-9; }

// The window's own state, as the user sees it: caption, counter, navigator, texts,
// highlights and choices.
QStringList WindowState(const MainWindow& window)
{
    QStringList state{window.windowTitle(),
                      window.ChartFrame()->title(),
                      window.Counter()->text(),
                      window.StatusLine()->text(),
                      QString::number(window.Navigator()->value()),
                      QString::number(window.Navigator()->maximum()),
                      window.Navigator()->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled")};
    for (int i = MainWindow::kFirstControl; i <= MainWindow::kLastControl; ++i)
        state << QStringLiteral("%1: %2 %3 %4")
                     .arg(i)
                     .arg(window.ValueText(i), window.ValueBox(i)->palette().color(QPalette::Base).name(),
                          window.EntryButton(i)->isChecked() ? QStringLiteral("chosen") : QString());
    return state;
}

}  // namespace

class EntryChartViewTest : public testsupport::WindowTest {
    Q_OBJECT

private:
    void AddRecords(int count)
    {
        for (int r = 1; r <= count; ++r) {
            TelemetryRecord* record = records_.NextSlot();
            record->fcpuRtcSeconds = kT0 + r * 10;
            record->values[kCharted] = ValueOfRow(r);
        }
    }

    // The window as "Open" leaves it: record 1 shown, entry 38 chosen and charted.
    EntryChart& PresentedChart()
    {
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) qFatal("the window is not shown");
        window_->Navigator()->setEnabled(true);
        window_->Navigator()->setMaximum(int(records_.Count()));
        window_->WriteCounter(1);
        window_->ChooseEntry(kCharted);
        window_->ShowRecord(1);
        QCoreApplication::processEvents();
        return *window_->Chart();
    }

    testsupport::ScratchFolder dir_;

private slots:
    void init() { NewWindow(); }
    void cleanup() { EndWindow(); }

    void theWheelZoomsAroundThePointerAndResetRestores()
    {
        AddRecords(100);
        EntryChart& chart = PresentedChart();
        const ViewRange whole = chart.View();
        QCOMPARE(whole, chart.FullView());
        const QPointF point(30, ValueOfRow(30));
        const QPoint at = ViewPosOf(chart, point);
        const int wholeTicks = chart.ValueAxis()->tickCount();
        const QString wholeFormat = chart.ValueAxis()->labelFormat();
        QCOMPARE(chart.ValueAxis()->tickType(), QValueAxis::TicksFixed);

        // Ctrl with the wheel zooms time alone, as the wheel alone does.
        Wheel(chart, at, 120);
        QVERIFY(Near(chart.View().Width(), whole.Width() * 0.8, whole.Width()));
        QCOMPARE(chart.View().yMin, whole.yMin);
        QCOMPARE(chart.View().yMax, whole.yMax);
        Wheel(chart, at, 120, Qt::NoModifier);
        QVERIFY(Near(chart.View().Width(), whole.Width() * 0.64, whole.Width()));
        QCOMPARE(chart.View().yMax, whole.yMax);
        Wheel(chart, at, -120, Qt::NoModifier);
        QVERIFY(Near(chart.View().Width(), whole.Width() * 0.8, whole.Width()));
        QCOMPARE(chart.RowAxis()->min(), chart.View().xMin);
        QCOMPARE(chart.RowAxis()->max(), chart.View().xMax);
        QCOMPARE(chart.ValueAxis()->min(), chart.View().yMin);
        QCOMPARE(chart.ValueAxis()->max(), chart.View().yMax);
        // The point under the pointer stays under it.
        QVERIFY((ViewPosOf(chart, point) - at).manhattanLength() <= 1);
        // Values are labelled on round numbers of the zoomed range.
        QCOMPARE(chart.ValueAxis()->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(chart.ValueAxis()->tickAnchor(), 0.0);
        QCOMPARE(chart.ValueAxis()->tickInterval(), NiceStep(chart.View().Height() / 5));
        QCOMPARE(chart.ValueAxis()->labelFormat(), StepLabelFormat(chart.ValueAxis()->tickInterval()));

        // With Ctrl and Shift only the values zoom.
        const ViewRange before = chart.View();
        Wheel(chart, at, 240, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(chart.View().xMin, before.xMin);
        QCOMPARE(chart.View().xMax, before.xMax);
        QVERIFY(Near(chart.View().Height(), before.Height() * 0.64, whole.Height()));
        Wheel(chart, at, -120);
        QVERIFY(Near(chart.View().Width(), before.Width() / 0.8, whole.Width()));

        chart.ContextMenu()->ResetZoom()->trigger();
        QCOMPARE(chart.View(), whole);
        QCOMPARE(chart.RowAxis()->min(), 1.0);
        QCOMPARE(chart.RowAxis()->max(), 100.0);
        QCOMPARE(chart.ValueAxis()->min(), whole.yMin);
        QCOMPARE(chart.ValueAxis()->max(), whole.yMax);
        QCOMPARE(chart.ValueAxis()->tickType(), QValueAxis::TicksFixed);
        QCOMPARE(chart.ValueAxis()->tickCount(), wholeTicks);
        QCOMPARE(chart.ValueAxis()->labelFormat(), wholeFormat);
    }

    void aDragPansAndWithCtrlZoomsToTheRectangle()
    {
        AddRecords(100);
        EntryChart& chart = PresentedChart();
        const ViewRange whole = chart.View();
        const QRectF plot = chart.chart()->plotArea();
        const QPoint middle = ViewPosOf(chart, QPointF(50, whole.yMin / 2 + whole.yMax / 2));

        // Zoomed in to half, the view has room to move.
        const ViewRange half = ZoomedAround(whole, QPointF(50, whole.yMin / 2 + whole.yMax / 2), 0.5, 0.5);
        chart.SetView(half);
        QCOMPARE(chart.View(), half);
        Drag(chart, middle, middle + QPoint(100, -40));
        QVERIFY(Near(chart.View().xMin, half.xMin - 100 / plot.width() * half.Width(), whole.Width()));
        QVERIFY(Near(chart.View().yMin, half.yMin - 40 / plot.height() * half.Height(), whole.Height()));
        QVERIFY(Near(chart.View().Width(), half.Width(), whole.Width()));

        // Ctrl: the rectangle drawn becomes the view.
        const QPoint corner = middle - QPoint(120, 50);
        const QPointF from = DataAt(chart, corner);
        const QPointF to = DataAt(chart, middle);
        const ViewRange panned = chart.View();
        Drag(chart, corner, middle, Qt::ControlModifier);
        QVERIFY(Near(chart.View().xMin, from.x(), panned.Width()));
        QVERIFY(Near(chart.View().xMax, to.x(), panned.Width()));
        QVERIFY(Near(chart.View().yMin, to.y(), panned.Height()));
        QVERIFY(Near(chart.View().yMax, from.y(), panned.Height()));

        // A rectangle too small to mean anything zooms nowhere.
        const ViewRange zoomed = chart.View();
        Drag(chart, middle, middle + QPoint(2, 2), Qt::ControlModifier);
        QCOMPARE(chart.View(), zoomed);

        QTest::mouseDClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, middle);
        QCOMPARE(chart.View(), whole);
    }

    void zoomingInShowsEveryRecordOnView()
    {
        AddRecords(100000);
        EntryChart& chart = PresentedChart();
        qsizetype drawn = 0;
        for (const QLineSeries* piece : chart.Pieces()) drawn += piece->count();
        QVERIFY(drawn <= 2 * chart.chart()->plotArea().width() + 2);

        // 201 records on view: every one is drawn with its stored value.
        chart.SetView({.xMin = 50000, .xMax = 50200, .yMin = -2, .yMax = 2});
        QCOMPARE(chart.Pieces().size(), std::size_t(1));
        const QList<QPointF> points = chart.Pieces().front()->points();
        QCOMPARE(points.size(), 203);
        for (const QPointF& point : points) QCOMPARE(point.y(), ValueOfRow(int(point.x())));
        QCOMPARE(chart.RowAxis()->tickInterval(), 50.0);

        // The same on the time axis: records ten seconds apart.
        chart.ContextMenu()->SatelliteTimeAxis()->trigger();
        const double start = (kT0 + 500000.0) * 1000.0;
        chart.SetView({.xMin = start, .xMax = start + 2000000.0, .yMin = -2, .yMax = 2});
        QCOMPARE(chart.Pieces().front()->count(), 203);
    }

    // In a window that scrolls (a small screen), the wheel over the chart zooms time and the
    // page stays where it is; over the values it scrolls the page.
    void theWheelOverTheChartZoomsTimeWhereTheWindowScrolls()
    {
        AddRecords(100);
        window_->FitInto(QRect(0, 0, 682, 480));
        EntryChart& chart = PresentedChart();
        auto* scroller = window_->findChild<QScrollArea*>(QStringLiteral("ClientScroller"));
        QVERIFY(scroller != nullptr);
        QScrollBar* down = scroller->verticalScrollBar();
        QVERIFY(down->maximum() > 0);
        down->setValue(down->maximum() / 2);
        const int before = down->value();
        const ViewRange whole = chart.View();
        const QPoint middle = ViewPosOf(chart, QPointF(50, whole.yMin / 2 + whole.yMax / 2));

        Wheel(chart, middle, 120, Qt::NoModifier);
        QCOMPARE(down->value(), before);
        QVERIFY(Near(chart.View().Width(), whole.Width() * 0.8, whole.Width()));
        QCOMPARE(chart.View().yMin, whole.yMin);

        // Over a group box the wheel is the page's.
        QWidget* values = window_->findChild<QWidget*>(QStringLiteral("EpsBox"));
        const QPoint at = values->rect().center();
        QWheelEvent wheel(at, values->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QCoreApplication::instance()->notify(values, &wheel);
        QVERIFY2(down->value() > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(down->value())));
    }

    // A view that shows the last record, whatever made it, moves along as records arrive;
    // a view that ends before it stays where it is.
    void aViewOfTheLastRecordMovesAlongAsRecordsArrive_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("follows");
        QTest::newRow("ends at the last record") << 22.0 << 59.0 << true;
        QTest::newRow("ends a little before it (a wheel zoom)") << 22.3 << 58.6 << true;
        QTest::newRow("ends past it") << 22.0 << 59.8 << true;
        QTest::newRow("ends nearer the one before") << 22.0 << 58.4 << false;
        QTest::newRow("ends well before it") << 10.0 << 40.0 << false;
    }

    void aViewOfTheLastRecordMovesAlongAsRecordsArrive()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, follows);
        AddRecords(59);
        EntryChart& chart = PresentedChart();
        chart.SetView({.xMin = from, .xMax = to, .yMin = chart.View().yMin, .yMax = chart.View().yMax});
        QCOMPARE(chart.View().xMin, from);
        QCOMPARE(chart.View().xMax, to);
        AddRecords(22);
        window_->ExtendPlot();
        QCOMPARE(chart.RowCount(), 81);
        const double moved = follows ? 22.0 : 0.0;
        QCOMPARE(chart.View().xMin, from + moved);
        QCOMPARE(chart.View().xMax, to + moved);
    }

    void aNewPlotOfTheSameEntryShowsEverything()
    {
        AddRecords(100);
        EntryChart& chart = PresentedChart();
        Wheel(chart, ViewPosOf(chart, QPointF(20, ValueOfRow(20))), 360);
        QVERIFY(chart.View().Width() < chart.FullView().Width());
        // Every "Open" ends by charting entry 38 again.
        window_->PlotEntry(kCharted);
        QCOMPARE(chart.View(), chart.FullView());
    }

    void savingWritesTheChartsPictureUnderTheProposedName()
    {
        AddRecords(100);
        EntryChart& chart = PresentedChart();
        window_->SetCapturePath(QDir(dir_.path()).filePath(QStringLiteral("pass1.kss")));
        QString proposed;
        QWidget* dialogParent = nullptr;
        const QString chosen = QDir(dir_.path()).filePath(QStringLiteral("chosen.png"));
        picture_->SetFileChooser([&](QWidget* parent, const QString& proposal) {
            dialogParent = parent;
            proposed = proposal;
            return chosen;
        });
        chart.ContextMenu()->SaveChart()->trigger();
        QCOMPARE(dialogParent, static_cast<QWidget*>(&chart));
        QCOMPARE(proposed, QDir(dir_.path()).filePath(QStringLiteral("pass1-PNI Mag X.png")));
        const QImage saved(chosen);
        QVERIFY(!saved.isNull());
        QCOMPARE(saved.size(), chart.size() * chart.devicePixelRatio());
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), chart.Picture().convertToFormat(QImage::Format_RGB32));

        // Cancelling the dialog writes nothing.
        QVERIFY(QFile::remove(chosen));
        picture_->SetFileChooser([](QWidget*, const QString&) { return QString(); });
        QVERIFY(!picture_->SaveAs());
        QVERIFY(!QFile::exists(chosen));
    }

    void copyingPutsThePictureOnTheClipboard()
    {
        AddRecords(10);
        EntryChart& chart = PresentedChart();
        QGuiApplication::clipboard()->clear();
        chart.ContextMenu()->CopyChart()->trigger();
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), chart.size() * chart.devicePixelRatio());
    }

    void theWindowIsLeftAsItWas()
    {
        AddRecords(100);
        EntryChart& chart = PresentedChart();
        window_->SetStatusText(QStringLiteral("/data/pass1.kss"));
        window_->ChooseEntry(31);  // a second group box: two choices show
        window_->ChooseEntry(kCharted);
        window_->Navigator()->setValue(7);
        const QStringList before = WindowState(*window_);
        QCOMPARE(before.at(1), QStringLiteral("PNI Mag X          "));
        QCOMPARE(before.at(2), QStringLiteral("#7 / 100"));

        picture_->SetFileChooser(
            [this](QWidget*, const QString&) { return QDir(dir_.path()).filePath(QStringLiteral("x.png")); });
        const QPoint middle = ViewPosOf(chart, QPointF(50, ValueOfRow(50)));
        chart.ContextMenu()->SatelliteTimeAxis()->trigger();
        Wheel(chart, middle, 240);
        Wheel(chart, middle, 120, Qt::ShiftModifier);
        Drag(chart, middle, middle + QPoint(30, 10));
        Drag(chart, middle - QPoint(40, 30), middle, Qt::ControlModifier);
        QHelpEvent help(QEvent::ToolTip, middle, chart.viewport()->mapToGlobal(middle));
        QCoreApplication::sendEvent(chart.viewport(), &help);
        chart.ContextMenu()->CopyChart()->trigger();
        QTest::mouseDClick(chart.viewport(), Qt::LeftButton, Qt::NoModifier, middle);
        chart.ContextMenu()->ResetZoom()->trigger();
        chart.ContextMenu()->RecordNumberAxis()->trigger();

        QCOMPARE(WindowState(*window_), before);
        QCOMPARE(chart.geometry(), TwipsRect(120, 240, 11535, 4095));

        // A saved picture is confirmed in the status line, for a while; nothing else changes.
        chart.ContextMenu()->SaveChart()->trigger();
        const QString saved = QDir(dir_.path()).filePath(QStringLiteral("x.png"));
        QVERIFY(QFile::exists(saved));
        QCOMPARE(window_->StatusLine()->text(), saved + QStringLiteral(" written"));
        QVERIFY(window_->StatusLine()->ShowsPassing());
        QStringList after = WindowState(*window_);
        after[3] = before.at(3);
        QCOMPARE(after, before);
    }
};

QTEST_MAIN(EntryChartViewTest)
#include "entry_chart_view_test.moc"
