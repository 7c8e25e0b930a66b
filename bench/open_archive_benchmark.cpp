// "File" > "Open Archive…" in the window, offscreen, on the archive named by
// QAV1_BENCH_ARCHIVE (bench/open_archive_vs_goal.sh makes one of 1,000,000 beacons), in a
// new program state per iteration as the first open after start-up. Reports how long the
// window went without processing its events, as seen by a zero-interval timer, the
// process's peak resident memory and the bytes the archive's raw frames take; then how long
// choosing another entry takes.

#include "main_window.h"
#include "program_commands.h"
#include "screenshot_support.h"
#include "scripted_chooser.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The process's peak resident memory so far, in MiB.
double PeakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    }
    return 0;
}

constexpr int kOtherEntry = 39;

void BM_OpenArchiveInWindow(benchmark::State& state)
{
    const char* archive = std::getenv("QAV1_BENCH_ARCHIVE");
    if (archive == nullptr || *archive == '\0') {
        state.SkipWithError("QAV1_BENCH_ARCHIVE names no archive");
        return;
    }
    const qav1::RenderLocale locale = qav1::RenderLocale::System();
    qav1::testsupport::ScriptedChooser chooser;
    const double residentBefore = PeakResidentMiB();

    double longestGap = 0;
    double records = 0;
    double chooseEntry = 0;
    double openPeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto decoder = std::make_unique<qav1::DecoderState>();
        auto window = std::make_unique<qav1::MainWindow>(decoder->records, locale);
        window->ApplyCatalogueCaptions();
        auto commands = std::make_unique<qav1::ProgramCommands>(*window, *decoder, chooser, locale);
        window->show();
        QCoreApplication::processEvents();
        chooser.archiveAnswers = QStringList{QFile::decodeName(archive)};

        qav1::testsupport::EventGapProbe probe;
        probe.Start();
        state.ResumeTiming();

        window->Actions().openArchive->trigger();

        state.PauseTiming();
        longestGap = std::max(longestGap, probe.StopMs());
        records = static_cast<double>(commands->Records().Count());
        openPeak = PeakResidentMiB();
        // Then another entry chosen, as the user does: charted at once, over every record.
        QElapsedTimer choosing;
        choosing.start();
        window->ChooseEntry(kOtherEntry);
        chooseEntry = std::max(chooseEntry, static_cast<double>(choosing.nsecsElapsed()) / 1e6);
        if (!commands->Archive().ShowsArchive()) state.SkipWithError("the archive was not shown");
        commands.reset();
        window.reset();
        decoder.reset();
        state.ResumeTiming();
    }
    const double rawFramesMiB = records * 252 / (1024.0 * 1024.0);
    state.counters["records"] = records;
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["choose_entry_ms"] = chooseEntry;
    // The open's peak: choosing the entry afterwards holds two charts' rows for a moment.
    state.counters["peak_rss_MiB"] = openPeak;
    state.counters["rss_growth_MiB"] = openPeak - residentBefore;
    state.counters["peak_rss_after_choice_MiB"] = PeakResidentMiB();
    state.counters["raw_frames_MiB"] = rawFramesMiB;
}
BENCHMARK(BM_OpenArchiveInWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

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
