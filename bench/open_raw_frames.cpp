// One "File" > "Open" in the window, offscreen, in a fresh process, with or without the
// raw frames that the "Raw Frame" window shows: what keeping them adds to the time and
// the memory of an Open. bench/raw_frames_cost.sh runs it alternately and sums up.
//
//   qav1-bench-open-raw-frames <capture> keep|drop
//
// Prints one line: records, the Open's wall time in ms, the process's peak resident
// memory and its resident memory after the Open in KiB, and the bytes the raw frames took.

#include "file_chooser.h"
#include "main_window.h"
#include "program_commands.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/resource.h>

namespace {

class GivenCapture final : public qav1::FileChooser {
public:
    explicit GivenCapture(QString path) : path_(std::move(path)) {}
    QString ChooseCapture(QWidget* /*parent*/) override { return path_; }
    // This program opens no archive.
    QString ChooseArchive(QWidget* /*parent*/, bool /*mayBeNew*/) override { return {}; }
    QStringList ChooseSources(QWidget* /*parent*/) override { return {}; }

private:
    QString path_;
};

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const qav1::RenderLocale locale = qav1::RenderLocale::System();
    qav1::DecoderState decoder;
    QString chosenPath;
    GivenCapture chooser(QFile::decodeName(argv[1]));
    qav1::MainWindow window(decoder.records, locale);
    window.ApplyCatalogueCaptions();
    qav1::ProgramCommands commands(window, decoder, chosenPath, chooser, locale);
    // The commands keep the raw frames; without them the run keeps none.
    const qav1::RawFrameStore* frames = decoder.rawFrames;
    if (!keep) decoder.rawFrames = nullptr;
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer open;
    open.start();
    window.OpenAction()->trigger();
    const double ms = static_cast<double>(open.nsecsElapsed()) / 1e6;

    std::printf("records %u open_ms %.1f peak_kib %ld resident_kib %ld raw_frame_bytes %zu\n",
                decoder.records.Count(), ms, PeakResidentKiB(), ResidentKiB(),
                keep ? frames->BytesReserved() : std::size_t{0});
    return 0;
}
