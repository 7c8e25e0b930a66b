// The run of one "File" > "Open" (the capture decoded into the record table and its CSV
// export written), in a fresh process, with or without the raw frames that the "Raw Frame"
// window shows: what keeping them adds to the time and the memory of an Open.
// bench/raw_frames_cost.sh runs it alternately and sums up.
//
//   qav1-bench-open-raw-frames <capture> keep|drop
//
// Prints one line: records, the Open's wall time in ms, the process's peak resident
// memory and its resident memory after the Open in KiB, and the bytes the raw frames took.

#include "csv_export.h"
#include "decode_run.h"
#include "raw_frame_store.h"
#include "render_locale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/resource.h>

namespace {

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 || (std::strcmp(argv[2], "keep") != 0 && std::strcmp(argv[2], "drop") != 0)) {
        std::fprintf(stderr, "usage: %s <capture> keep|drop\n", argv[0]);
        return 2;
    }
    const bool keep = std::strcmp(argv[2], "keep") == 0;
    QCoreApplication application(argc, argv);

    const qav1::RenderLocale locale = qav1::RenderLocale::System();
    qav1::DecoderState decoder;
    qav1::RawFrameStore frames;
    const std::string path = argv[1];

    QElapsedTimer open;
    open.start();
    const qav1::RunResult result = qav1::DecodeRun(
        decoder, path, [] { return qav1::YieldAnswer::Continue; }, qav1::MakeCsvExportStep(locale), keep ? &frames : nullptr);
    const double ms = static_cast<double>(open.nsecsElapsed()) / 1e6;
    if (result.outcome != qav1::RunOutcome::Completed || !result.exportOutcome.written) {
        std::fprintf(stderr, "the run did not complete\n");
        return 1;
    }

    std::printf("records %u open_ms %.1f peak_kib %ld resident_kib %ld raw_frame_bytes %zu\n",
                decoder.records.Count(), ms, PeakResidentKiB(), ResidentKiB(),
                keep ? frames.BytesReserved() : std::size_t{0});
    return 0;
}
