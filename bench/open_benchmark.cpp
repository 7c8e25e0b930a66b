// "File" > "Open" in the window, offscreen, on a capture of 100,000 beacon frames, beside
// the same decode run and export without a window as qav1-decode does it. Also reports how
// long the window went without processing its events over the whole command, reading,
// export and presentation, as seen by a zero-interval timer, and how long reading and the
// export took.

#include "capture_generator.h"
#include "csv_export.h"
#include "decode_run.h"
#include "main_window.h"
#include "program_commands.h"
#include "screenshot_support.h"
#include "scripted_chooser.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kBeaconFrames = 100'000;
constexpr std::uint32_t kSeed = 20101219;

// The generated capture, written once into a temporary folder.
class BenchCapture {
public:
    static const BenchCapture& Get()
    {
        static const BenchCapture capture;
        return capture;
    }
    const QString& Path() const { return path_; }

private:
    BenchCapture() : path_(dir_.filePath(QStringLiteral("pass.kss")))
    {
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path_));
            std::exit(1);
        }
        qav1::testsupport::GenerateSampleCapture(kBeaconFrames, kSeed, [&](std::span<const std::uint8_t> piece) {
            file.write(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())).toByteArray());
        });
    }

    QTemporaryDir dir_;
    QString path_;
};

// The process's anonymous memory in huge pages, as the kernel counts it (0 where there are none).
double AnonHugePagesMiB()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("AnonHugePages:")) return line.mid(14).trimmed().split(' ').front().toDouble() / 1024;
    }
    return 0;
}

// Every iteration starts from a new program state and window, as the first "Open" after
// start-up does: the record table grows from empty.
void BM_OpenInWindow(benchmark::State& state)
{
    const BenchCapture& capture = BenchCapture::Get();
    const qav1::RenderLocale locale = qav1::RenderLocale::System();
    qav1::testsupport::ScriptedChooser chooser;

    double longestWholeGap = 0;
    double batches = 0;
    double hugePagesMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto decoder = std::make_unique<qav1::DecoderState>();
        auto window = std::make_unique<qav1::MainWindow>(decoder->records, locale);
        window->ApplyCatalogueCaptions();
        qav1::ProgramCommands commands(*window, *decoder, chooser, locale);
        window->show();
        QCoreApplication::processEvents();
        chooser.answers = QStringList{capture.Path()};

        // Sees whenever the window processes its events.
        qav1::testsupport::EventGapProbe probe;
        probe.Start();
        state.ResumeTiming();

        window->Actions().open->trigger();

        state.PauseTiming();
        longestWholeGap = std::max(longestWholeGap, probe.StopMs());
        batches += static_cast<double>(commands.Open().Pacer().Batches());
        hugePagesMiB = std::max(hugePagesMiB, AnonHugePagesMiB());
        if (decoder->records.Count() != kBeaconFrames) state.SkipWithError("wrong number of records");
        window.reset();
        decoder.reset();
        state.ResumeTiming();
    }
    const auto perRun = static_cast<double>(state.iterations());
    state.counters["event_batches"] = batches / perRun;
    state.counters["longest_gap_whole_open_ms"] = longestWholeGap;
    state.counters["anon_huge_pages_MiB"] = hugePagesMiB;
}

// What qav1-decode does for one capture: the same run and export from a new program
// state, with a yield that returns at once.
void BM_DecodeRunWithoutWindow(benchmark::State& state)
{
    const BenchCapture& capture = BenchCapture::Get();
    const qav1::RenderLocale locale = qav1::RenderLocale::System();
    const qav1::ExportStep exportCsv = qav1::MakeCsvExportStep(locale);
    // Reading ends where the export begins: the run's time is split there.
    QElapsedTimer sinceStart;
    double readingMs = 0;
    double exportMs = 0;
    const qav1::ExportStep exportStep = [&](const std::string& capturePath, const qav1::RecordTable& table,
                                            const qav1::ExportContext& context) {
        readingMs += static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
        QElapsedTimer exporting;
        exporting.start();
        qav1::ExportOutcome outcome = exportCsv(capturePath, table, context);
        exportMs += static_cast<double>(exporting.nsecsElapsed()) / 1e6;
        return outcome;
    };
    const std::string path = QFile::encodeName(capture.Path()).toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        auto decoder = std::make_unique<qav1::DecoderState>();
        sinceStart.start();
        state.ResumeTiming();
        const qav1::RunResult result = qav1::DecodeRun(
            *decoder, path, [] { return qav1::YieldAnswer::Continue; }, exportStep);
        if (result.recordCount != kBeaconFrames || !result.exportOutcome.written)
            state.SkipWithError("run did not complete");
        state.PauseTiming();
        decoder.reset();
        state.ResumeTiming();
    }
    const auto perRun = static_cast<double>(state.iterations());
    state.counters["reading_ms"] = readingMs / perRun;
    state.counters["export_ms"] = exportMs / perRun;
}

BENCHMARK(BM_DecodeRunWithoutWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_OpenInWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// The first "Open" of a fresh process alone, where every page of the record table is new:
// run it by itself (--benchmark_filter=BM_FirstOpenInWindow), once per process, as
// bench/open_vs_baseline.sh does.
BENCHMARK(BM_OpenInWindow)->Name("BM_FirstOpenInWindow")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
