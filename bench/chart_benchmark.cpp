// Plotting entries across the whole record table and painting the chart, offscreen: one
// entry, and eight of a million records each.
#include "axis_samples.h"
#include "entry_chart.h"
#include "main_window.h"
#include "test_locales.h"

#include <QApplication>
#include <QPixmap>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

using qav1::testsupport::FixedLocale;

constexpr int kCharted = 38;

// A table of n records whose entry 38 wanders like a magnetometer reading, with one gap.
// The records come in passes of 500, ten seconds apart, with an hour between passes.
void FillTable(qav1::RecordTable& table, int n)
{
    table.Reset();
    for (int r = 1; r <= n; ++r) {
        qav1::TelemetryRecord* record = table.NextSlot();
        record->values[kCharted] = 0.4 * std::sin(r / 90.0) + 0.05 * ((r * 7919) % 13 - 6);
        record->fcpuRtcSeconds = 1292769192 + r * 10 + (r / 500) * 3600;
    }
    table.Slot(static_cast<std::uint32_t>(n / 2)).values[kCharted] = std::nan("");
}

// The second argument: 0 charts over record numbers, 1 over satellite time.
qav1::ChartAxis AxisOf(const benchmark::State& state)
{
    return state.range(1) == 0 ? qav1::ChartAxis::RecordNumber : qav1::ChartAxis::SatelliteTime;
}

// PlotEntry, then the chart's layout and a full paint of it into a picture.
void BM_PlotEntryAndPaint(benchmark::State& state)
{
    qav1::RecordTable table;
    FillTable(table, static_cast<int>(state.range(0)));
    qav1::MainWindow window(table, FixedLocale());
    window.ApplyCatalogueCaptions();
    window.show();
    window.Chart()->SetAxis(AxisOf(state));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.PlotEntry(kCharted);
        QCoreApplication::processEvents();
        QPixmap picture = window.Chart()->grab();
        benchmark::DoNotOptimize(picture);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlotEntryAndPaint)
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->ArgNames({"records", "time_axis"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// PlotEntry alone: gathering the values and reducing them to the drawn pieces.
void BM_PlotEntry(benchmark::State& state)
{
    qav1::RecordTable table;
    FillTable(table, static_cast<int>(state.range(0)));
    qav1::MainWindow window(table, FixedLocale());
    window.show();
    window.Chart()->SetAxis(AxisOf(state));
    QCoreApplication::processEvents();
    for (auto _ : state) window.PlotEntry(kCharted);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlotEntry)
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->ArgNames({"records", "time_axis"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One notch of the wheel over the middle of the plot of 100,000 records, then the paint:
// the rows on view are reduced again for the narrower range.
void BM_WheelZoomAndPaint(benchmark::State& state)
{
    qav1::RecordTable table;
    FillTable(table, 100000);
    qav1::MainWindow window(table, FixedLocale());
    window.show();
    qav1::EntryChart& chart = *window.Chart();
    chart.SetAxis(AxisOf(state));
    window.PlotEntry(kCharted);
    QCoreApplication::processEvents();
    const QPoint middle = chart.viewport()->rect().center();
    int notch = 120;
    for (auto _ : state) {
        // Ctrl: the wheel alone scrolls the window and leaves the chart as it is.
        QWheelEvent wheel(middle, chart.viewport()->mapToGlobal(middle), QPoint(), QPoint(0, notch), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart.viewport(), &wheel);
        QCoreApplication::processEvents();
        QPixmap picture = chart.grab();
        benchmark::DoNotOptimize(picture);
        // In and out by turns, so that every iteration zooms about the same range.
        notch = -notch;
    }
}
BENCHMARK(BM_WheelZoomAndPaint)
    ->ArgsProduct({{100000}, {0, 1}})
    ->ArgNames({"records", "time_axis"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Eight entries of a million records, for the chart of several series.
constexpr int kManyRecords = 1000000;
constexpr std::array<int, 8> kEightEntries = {38, 39, 40, 123, 13, 109, 41, 36};

// A table of a million records whose eight entries wander, filled once for every benchmark.
const qav1::RecordTable& MillionRecords()
{
    static const qav1::RecordTable* table = [] {
        auto* filled = new qav1::RecordTable;
        FillTable(*filled, kManyRecords);
        for (std::uint32_t r = 1; r <= static_cast<std::uint32_t>(kManyRecords); ++r) {
            qav1::TelemetryRecord& record = filled->Slot(r);
            for (std::size_t k = 1; k < kEightEntries.size(); ++k)
                record.values[static_cast<std::size_t>(kEightEntries[k])] =
                    std::cos(r / (70.0 + 13.0 * k)) * (k * 10.0) + 0.01 * ((r * 31 + k) % 17);
        }
        return filled;
    }();
    return *table;
}

// The window with the first `charted` of the eight entries on its chart, shown.
std::unique_ptr<qav1::MainWindow> WindowCharting(std::size_t charted, qav1::ChartAxis axis)
{
    auto window = std::make_unique<qav1::MainWindow>(MillionRecords(), FixedLocale());
    window->ApplyCatalogueCaptions();
    window->show();
    window->Chart()->SetAxis(axis);
    window->ChooseEntry(kEightEntries[0]);
    for (std::size_t k = 1; k < charted; ++k) window->ToggleChartedEntry(kEightEntries[k]);
    QCoreApplication::processEvents();
    return window;
}

// Eight series over a million records: one notch of the wheel (in and out by turns) or a
// pan of a tenth of the plot (right and left by turns), then the paint. The goal: 100 ms.
void BM_EightSeriesZoomOrPanAndPaint(benchmark::State& state)
{
    const bool pan = state.range(0) == 1;
    const auto window = WindowCharting(kEightEntries.size(), AxisOf(state));
    qav1::EntryChart& chart = *window->Chart();
    // A view inside the data, so that the pan has room either way.
    const qav1::ViewRange whole = chart.FullView();
    chart.SetView(qav1::ZoomedAround(whole, QPointF(whole.xMin / 2 + whole.xMax / 2, whole.yMin / 2 + whole.yMax / 2),
                                     0.5, 1.0));
    QCoreApplication::processEvents();
    const QPoint middle = chart.viewport()->rect().center();
    int turn = 1;
    for (auto _ : state) {
        if (pan) {
            chart.SetView(qav1::Panned(chart.View(), turn * chart.View().Width() / 10, 0.0));
        } else {
            QWheelEvent wheel(middle, chart.viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 120 * turn),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(chart.viewport(), &wheel);
        }
        QCoreApplication::processEvents();
        QPixmap picture = chart.grab();
        benchmark::DoNotOptimize(picture);
        turn = -turn;
    }
    state.counters["series"] = chart.SeriesCount();
}
BENCHMARK(BM_EightSeriesZoomOrPanAndPaint)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"pan", "time_axis"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// Ctrl+click on an entry's button beside seven series over a million records: gathering
// its values, the axes and the paint. The goal: 200 ms.
void BM_AddEighthSeriesAndPaint(benchmark::State& state)
{
    const auto window = WindowCharting(kEightEntries.size() - 1, AxisOf(state));
    qav1::EntryChart& chart = *window->Chart();
    const int added = kEightEntries.back();
    for (auto _ : state) {
        window->ToggleChartedEntry(added);
        QCoreApplication::processEvents();
        QPixmap picture = chart.grab();
        benchmark::DoNotOptimize(picture);
        state.PauseTiming();
        if (chart.SeriesCount() != static_cast<int>(kEightEntries.size())) state.SkipWithError("not added");
        window->ToggleChartedEntry(added);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddEighthSeriesAndPaint)
    ->ArgsProduct({{0}, {0, 1}})
    ->ArgNames({"_", "time_axis"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
