// Plotting one entry across the whole record table and painting the chart, offscreen.
#include "entry_chart.h"
#include "main_window.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kCharted = 38;

// A table of n records whose entry 38 wanders like a magnetometer reading, with one gap.
void FillTable(qav1::RecordTable& table, int n)
{
    table.Reset();
    for (int r = 1; r <= n; ++r) {
        qav1::TelemetryRecord* record = table.NextSlot();
        record->values[kCharted] = 0.4 * std::sin(r / 90.0) + 0.05 * ((r * 7919) % 13 - 6);
    }
    table.Slot(static_cast<std::uint32_t>(n / 2)).values[kCharted] = std::nan("");
}

qav1::RenderLocale FixedLocale()
{
    qav1::RenderLocale locale;
    locale.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    locale.longTimeFormat = QStringLiteral("HH:mm:ss");
    return locale;
}

// PlotEntry, then the chart's layout and a full paint of it into a picture.
void BM_PlotEntryAndPaint(benchmark::State& state)
{
    qav1::RecordTable table;
    FillTable(table, static_cast<int>(state.range(0)));
    qav1::Form1 form(table, FixedLocale());
    form.ApplyCatalogueCaptions();
    form.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        form.PlotEntry(kCharted);
        QCoreApplication::processEvents();
        QPixmap picture = form.MSChart1()->grab();
        benchmark::DoNotOptimize(picture);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlotEntryAndPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// PlotEntry alone: gathering the values and reducing them to the drawn pieces.
void BM_PlotEntry(benchmark::State& state)
{
    qav1::RecordTable table;
    FillTable(table, static_cast<int>(state.range(0)));
    qav1::Form1 form(table, FixedLocale());
    form.show();
    QCoreApplication::processEvents();
    for (auto _ : state) form.PlotEntry(kCharted);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlotEntry)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
