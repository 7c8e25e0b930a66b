// "File" > "Open Archive…" in the window, offscreen, on the archive named by
// QAV1_BENCH_ARCHIVE (bench/open_archive_vs_goal.sh makes one of 1,000,000 beacons), in a
// new program state per iteration as the first open after start-up. Reports when record 1
// was on display and when the whole chart was (the open's end), how long the window went
// without processing its events, as seen by a zero-interval timer, the process's peak
// resident memory and the bytes the archive's raw frames take; then how long choosing
// another entry takes. With cold:1 the archive's pages (and its write-ahead log's) are
// dropped from the page cache before each open; with cold:0 they are read in first.

#include "entry_chart.h"
#include "main_window.h"
#include "program_commands.h"
#include "screenshot_support.h"
#include "scripted_chooser.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// Drops the file's pages from the page cache (cold), or reads it whole into it (warm). A
// missing file (an archive without a write-ahead log) is nothing to do.
void PreparePageCache(const std::string& path, bool cold)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (cold) {
        ::fdatasync(fd);  // dirty pages are not dropped
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    } else {
        std::vector<char> block(1 << 20);
        while (::read(fd, block.data(), block.size()) > 0) {
        }
    }
    ::close(fd);
}

constexpr int kOtherEntry = 39;

void BM_OpenArchiveInWindow(benchmark::State& state)
{
    const char* archive = std::getenv("QAV1_BENCH_ARCHIVE");
    if (archive == nullptr || *archive == '\0') {
        state.SkipWithError("QAV1_BENCH_ARCHIVE names no archive");
        return;
    }
    const bool cold = state.range(0) != 0;
    const qav1::RenderLocale locale = qav1::RenderLocale::System();
    qav1::testsupport::ScriptedChooser chooser;
    const double residentBefore = PeakResidentMiB();

    double longestGap = 0;
    double firstRecord = 0;
    double wholeChart = 0;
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
        for (const char* suffix : {"", "-wal"}) PreparePageCache(std::string(archive) + suffix, cold);

        qav1::testsupport::EventGapProbe probe;
        // Record 1 is on display once the navigator stands on it over records of the archive.
        QElapsedTimer sinceOpen;
        double recordOneMs = -1;
        QTimer recordOneWatch;
        recordOneWatch.setInterval(0);
        QObject::connect(&recordOneWatch, &QTimer::timeout, [&] {
            if (recordOneMs < 0 && window->Navigator()->isEnabled() && window->Navigator()->value() == 1 &&
                commands->Records().Count() > 0)
                recordOneMs = static_cast<double>(sinceOpen.nsecsElapsed()) / 1e6;
        });
        probe.Start();
        recordOneWatch.start();
        sinceOpen.start();
        state.ResumeTiming();

        window->Actions().openArchive->trigger();

        state.PauseTiming();
        const double openMs = static_cast<double>(sinceOpen.nsecsElapsed()) / 1e6;
        recordOneWatch.stop();
        longestGap = std::max(longestGap, probe.StopMs());
        // An open that never yielded after showing record 1 showed it at its end.
        firstRecord = std::max(firstRecord, recordOneMs < 0 ? openMs : recordOneMs);
        wholeChart = std::max(wholeChart, openMs);
        if (window->Chart()->RowCount() != static_cast<int>(commands->Records().Count()))
            state.SkipWithError("the chart does not hold every record");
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
    state.counters["record_1_ms"] = firstRecord;
    state.counters["whole_chart_ms"] = wholeChart;
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["choose_entry_ms"] = chooseEntry;
    // The open's peak: choosing the entry afterwards holds two charts' rows for a moment.
    state.counters["peak_rss_MiB"] = openPeak;
    state.counters["rss_growth_MiB"] = openPeak - residentBefore;
    state.counters["peak_rss_after_choice_MiB"] = PeakResidentMiB();
    state.counters["raw_frames_MiB"] = rawFramesMiB;
}
BENCHMARK(BM_OpenArchiveInWindow)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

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
