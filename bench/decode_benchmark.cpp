// Throughput of the capture reader, the beacon filter and the frame layout on a generated
// capture of 100 MiB, beside the least work any KISS reader must do: reading the same
// bytes in 1 MiB blocks and finding every FEND with memchr. And what a window pays to read
// 100,000 records kept as their frames (an archive's), beside the same records decoded in
// a table: every record whole (the statistics, the limits), one entry along all of them
// (the chart).

#include "beacon_filter.h"
#include "capture_generator.h"
#include "capture_reader.h"
#include "frame_layout.h"
#include "record_source.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kCaptureBytes = 100ULL * 1024 * 1024;
constexpr std::uint32_t kSeed = 20240501;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The generated capture, written once per process into the temporary folder and removed
// at exit.
class BenchCapture {
public:
    static const BenchCapture& Get()
    {
        static const BenchCapture capture;
        return capture;
    }

    const std::string& Path() const { return path_; }
    std::uint64_t Bytes() const { return stats_.bytes; }
    std::uint64_t BeaconFrames() const { return stats_.beaconFrames; }

    ~BenchCapture() { std::filesystem::remove(path_); }
    BenchCapture(const BenchCapture&) = delete;
    BenchCapture& operator=(const BenchCapture&) = delete;

private:
    BenchCapture()
        : path_((std::filesystem::temp_directory_path() / ("qav1-bench-" + std::to_string(kSeed) + ".kss")).string())
    {
        File file(std::fopen(path_.c_str(), "wb"));
        if (!file) {
            std::perror(path_.c_str());
            std::exit(1);
        }
        stats_ = qav1::testsupport::GenerateMixedCapture(kCaptureBytes, kSeed, [&](std::span<const std::uint8_t> piece) {
            std::fwrite(piece.data(), 1, piece.size(), file.get());
        });
    }

    std::string path_;
    qav1::testsupport::CaptureStats stats_;
};

void Report(benchmark::State& state, const BenchCapture& capture)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * capture.Bytes()));
}

void BM_MemchrFendScan(benchmark::State& state)
{
    const BenchCapture& capture = BenchCapture::Get();
    std::vector<char> block(1024 * 1024);
    for (auto _ : state) {
        File file(std::fopen(capture.Path().c_str(), "rb"));
        std::uint64_t fends = 0;
        std::size_t got = 0;
        while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
            const char* next = block.data();
            const char* const end = block.data() + got;
            while (const void* fend = std::memchr(next, 0xC0, static_cast<std::size_t>(end - next))) {
                ++fends;
                next = static_cast<const char*>(fend) + 1;
            }
        }
        benchmark::DoNotOptimize(fends);
    }
    Report(state, capture);
}

void BM_ReaderAndFilter(benchmark::State& state)
{
    const BenchCapture& capture = BenchCapture::Get();
    qav1::FrameBuffer buffer;
    const qav1::BeaconFilter filter(buffer);
    for (auto _ : state) {
        qav1::CaptureReader reader(buffer);
        if (reader.OpenCapture(capture.Path())) state.SkipWithError("cannot open the capture");
        std::uint64_t accepted = 0;
        while (!reader.AtEnd()) {
            const qav1::StepOutcome step = reader.ReadStep();
            if (step.kind == qav1::StepKind::FrameRead && filter.Accepts(step.byteCount, step.closed)) ++accepted;
        }
        reader.CloseCapture();
        if (accepted != capture.BeaconFrames()) state.SkipWithError("wrong number of beacon frames");
    }
    Report(state, capture);
}

void BM_ReaderFilterAndDecode(benchmark::State& state)
{
    const BenchCapture& capture = BenchCapture::Get();
    qav1::FrameBuffer buffer;
    const qav1::BeaconFilter filter(buffer);
    qav1::TelemetryRecord record;  // one slot, so that memory stays flat over the large capture
    for (auto _ : state) {
        qav1::CaptureReader reader(buffer);
        if (reader.OpenCapture(capture.Path())) state.SkipWithError("cannot open the capture");
        std::uint64_t accepted = 0;
        while (!reader.AtEnd()) {
            const qav1::StepOutcome step = reader.ReadStep();
            if (step.kind == qav1::StepKind::FrameRead && filter.Accepts(step.byteCount, step.closed)) {
                ++accepted;
                qav1::DecodeFrame(buffer, record);
                benchmark::DoNotOptimize(record);
            }
        }
        reader.CloseCapture();
        if (accepted != capture.BeaconFrames()) state.SkipWithError("wrong number of beacon frames");
    }
    Report(state, capture);
}

// 100,000 varied frames, kept as frames and decoded into a table, made once.
struct HundredThousandRecords {
    static constexpr std::uint32_t kCount = 100000;
    qav1::RecordTable table;
    qav1::FrameRecords frames;

    static const HundredThousandRecords& Get()
    {
        static const HundredThousandRecords* records = new HundredThousandRecords;
        return *records;
    }

private:
    HundredThousandRecords()
    {
        qav1::FrameBuffer buffer;
        std::uint32_t state = 7;
        for (std::uint32_t k = 1; k <= kCount; ++k) {
            for (int slot = 1; slot <= 252; ++slot) {
                state = state * 1103515245u + 12345u;
                buffer.Store(slot, static_cast<std::uint8_t>(state >> 16));
            }
            buffer.Store(253, 0xC0);
            qav1::DecodeFrame(buffer, *table.NextSlot());
            frames.Add(buffer, std::nullopt);
        }
    }
};

// Every record whole, through the source: state.range(0) 0 reads the table, 1 the frames.
void BM_EveryRecordWhole(benchmark::State& state)
{
    const HundredThousandRecords& records = HundredThousandRecords::Get();
    const qav1::TableRecords table(records.table);
    const qav1::RecordSource& source = state.range(0) == 0 ? static_cast<const qav1::RecordSource&>(table) : records.frames;
    qav1::TelemetryRecord scratch;
    for (auto _ : state) {
        double sum = 0;
        for (std::uint32_t k = 1; k <= source.Count(); ++k) sum += source.Record(k, scratch).values[38];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * source.Count());
}

// Entry 38 along every record, as the chart gathers it.
void BM_OneEntryAlongEveryRecord(benchmark::State& state)
{
    const HundredThousandRecords& records = HundredThousandRecords::Get();
    const qav1::TableRecords table(records.table);
    const qav1::RecordSource& source = state.range(0) == 0 ? static_cast<const qav1::RecordSource&>(table) : records.frames;
    std::vector<double> values;
    for (auto _ : state) {
        values.clear();
        source.AppendEntryValues(38, 1, source.Count(), values);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * source.Count());
}

BENCHMARK(BM_EveryRecordWhole)->Arg(0)->Arg(1)->ArgName("frames")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneEntryAlongEveryRecord)->Arg(0)->Arg(1)->ArgName("frames")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemchrFendScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReaderAndFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReaderFilterAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
