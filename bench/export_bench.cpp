// Export throughput: the rendering of CSV record lines (records per second), the Fixed2
// numbers that dominate it beside std::to_chars, the whole export into memory, and the
// same for JSON Lines.

#include "beacon_filter.h"
#include "capture_generator.h"
#include "capture_reader.h"
#include "csv_export.h"
#include "frame_layout.h"
#include "json_lines.h"
#include "renderings.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

#include <charconv>
#include <memory>
#include <vector>

namespace {

using namespace qav1;

constexpr int kRecords = 1000;

// The records of a generated pass, decoded as a run decodes them.
const RecordTable& SampleTable()
{
    static const std::unique_ptr<RecordTable> table = [] {
        auto records = std::make_unique<RecordTable>();
        const std::vector<std::uint8_t> capture = testsupport::SampleCapture(kRecords, 42);
        FrameBuffer buffer;
        CaptureReader reader(buffer);
        const BeaconFilter filter(buffer);
        reader.OpenBytes(capture);
        while (!reader.AtEnd()) {
            const StepOutcome step = reader.ReadStep();
            if (step.kind == StepKind::FrameRead && filter.Accepts(step.byteCount, step.closed)) {
                DecodeFrame(buffer, *records->NextSlot());
            }
        }
        return records;
    }();
    return *table;
}

RenderLocale LocaleFor(int localeIndex)
{
    return localeIndex == 0 ? RenderLocale::From(QLocale(QLocale::English, QLocale::UnitedStates))
                            : RenderLocale::From(QLocale(QLocale::German, QLocale::Germany));
}

void BM_CsvRecordLines(benchmark::State& state)
{
    const RecordTable& table = SampleTable();
    CsvLineRenderer renderer(LocaleFor(static_cast<int>(state.range(0))));
    // A block like the export's: lines go in until the room for one more runs out.
    const std::size_t room = renderer.MaxRecordBytes(64);
    std::vector<char> block(std::size_t{1} << 20);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        char* out = block.data();
        for (std::uint32_t r = 1; r <= table.Count(); ++r) {
            if (static_cast<std::size_t>(block.data() + block.size() - out) < room) {
                bytes += out - block.data();
                out = block.data();
            }
            out = renderer.WriteRecord(out, renderer.TimeBytes(table.Slot(r)), table.Slot(r));
        }
        bytes += out - block.data();
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * table.Count());
    state.SetBytesProcessed(bytes);
    state.SetLabel(state.range(0) == 0 ? "records, en_US" : "records, de_DE");
}
BENCHMARK(BM_CsvRecordLines)->Arg(0)->Arg(1);

// All values 4..148 of the sample records, the numbers an export renders.
std::vector<double> SampleValues()
{
    std::vector<double> values;
    const RecordTable& table = SampleTable();
    for (std::uint32_t r = 1; r <= table.Count(); ++r) {
        for (const int k : ValueEntries()) values.push_back(table.Slot(r).values[static_cast<std::size_t>(k)]);
    }
    return values;
}

void BM_Fixed2Append(benchmark::State& state)
{
    const std::vector<double> values = SampleValues();
    std::string out;
    out.reserve(values.size() * 24);
    for (auto _ : state) {
        out.clear();
        for (const double value : values) AppendFixed2(out, value, ".");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_Fixed2Append);

// The general formatter the fast path must agree with, for comparison.
void BM_ToCharsFixed2(benchmark::State& state)
{
    const std::vector<double> values = SampleValues();
    std::string out;
    out.reserve(values.size() * 24);
    for (auto _ : state) {
        out.clear();
        char text[kFixed2MaxChars];
        for (const double value : values) {
            out.append(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_ToCharsFixed2);

// The shortest round-trip form the JSON Lines export writes.
void BM_ToCharsShortest(benchmark::State& state)
{
    const std::vector<double> values = SampleValues();
    std::string out;
    out.reserve(values.size() * 24);
    for (auto _ : state) {
        out.clear();
        char text[32];
        for (const double value : values) out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_ToCharsShortest);

void BM_SatelliteTimeText(benchmark::State& state)
{
    const RenderLocale locale = LocaleFor(1);
    std::int32_t seconds = 1292769192;
    for (auto _ : state) benchmark::DoNotOptimize(SatelliteTimeText(seconds++, locale));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SatelliteTimeText);

void BM_WriteCsvExport(benchmark::State& state)
{
    const RecordTable& table = SampleTable();
    const RenderLocale locale = LocaleFor(1);
    QByteArray bytes;
    for (auto _ : state) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        WriteCsvExport(buffer, table, locale, {}, static_cast<int>(state.range(0)));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * table.Count());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
    state.SetLabel(std::to_string(state.range(0)) + " rendering threads");
}
// Wall time is what the threads save: the CPU time counts the calling thread alone.
BENCHMARK(BM_WriteCsvExport)->Arg(1)->Arg(2)->UseRealTime();

// JSON Lines of the same records, which must stay within twice the CSV export's time.
void BM_JsonLinesRecordLines(benchmark::State& state)
{
    const RecordTable& table = SampleTable();
    const std::size_t room = JsonLinesRenderer().MaxRecordBytes();
    std::vector<char> block(std::size_t{1} << 20);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // A new renderer each time, as each export has: the texts it keeps start empty.
        JsonLinesRenderer renderer;
        char* out = block.data();
        for (std::uint32_t r = 1; r <= table.Count(); ++r) {
            if (static_cast<std::size_t>(block.data() + block.size() - out) < room) {
                bytes += out - block.data();
                out = block.data();
            }
            out = renderer.WriteRecord(out, table.Slot(r));
        }
        bytes += out - block.data();
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * table.Count());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_JsonLinesRecordLines);

void BM_WriteJsonLines(benchmark::State& state)
{
    const RecordTable& table = SampleTable();
    QByteArray bytes;
    for (auto _ : state) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        WriteJsonLines(buffer, table);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * table.Count());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_WriteJsonLines);

}  // namespace

BENCHMARK_MAIN();
