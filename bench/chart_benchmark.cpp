// Plotting one entry across the whole record table and painting the chart, offscreen.
#include "axis_samples.h"
#include "entry_chart.h"
#include "main_window.h"
#include "test_locales.h"

#include <QApplication>
#include <QPixmap>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

#include <cmath>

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
        QWheelEvent wheel(middle, chart.viewport()->mapToGlobal(middle), QPoint(), QPoint(0, notch), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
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
