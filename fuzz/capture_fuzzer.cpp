// libFuzzer target: arbitrary bytes as captures through the whole decoding path.
//
// Each input is split into two captures that run one after the other through the same
// long-lived decoder state, as two "Open"s in a row do: the frame buffer and the record
// slots carry over between runs. Each run ends with the CSV export rendered in memory,
// the first under a day.month.year / decimal-comma locale, the second under a
// month/day/year / decimal-point locale. The export must hold exactly one line per record
// plus the header; anything else is a fault.

#include "csv_export.h"
#include "decode_run.h"
#include "render_locale.h"

#include <QBuffer>
#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unistd.h>

namespace {

// A scratch file per fuzzing process: the run reads captures from the file system.
const std::string& ScratchPath()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/qav1-fuzz-" + std::to_string(::getpid()) + ".kss";
    }();
    return path;
}

void WriteScratch(std::span<const std::uint8_t> bytes)
{
    std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (!file) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
}

void RunOnce(qav1::DecoderState& state, std::span<const std::uint8_t> capture,
             const qav1::RenderLocale& locale)
{
    WriteScratch(capture);
    qint64 exportLines = -1;
    const qav1::ExportStep exportInMemory = [&](const std::string&, const qav1::RecordTable& table) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!qav1::WriteCsvExport(buffer, table, locale)) std::abort();
        exportLines = buffer.data().count("\r\n");
        return qav1::ExportOutcome{.written = true, .path = "memory", .reason = {}};
    };
    const qav1::RunResult result = qav1::DecodeRun(
        state, ScratchPath(), [] { return qav1::YieldAnswer::Continue; }, exportInMemory,
        [](const qav1::UserMessage&) {});

    if (result.outcome != qav1::RunOutcome::Completed) std::abort();
    if (result.recordCount != state.records.Count()) std::abort();
    if (state.records.Count() > state.records.SlotsCreated()) std::abort();
    if (exportLines != static_cast<qint64>(result.recordCount) + 1) std::abort();
    if (result.continueOnFailure != (result.recordCount > 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const qav1::RenderLocale dayMonthComma =
        qav1::RenderLocale::From(QLocale(QLocale::German, QLocale::Germany));
    static const qav1::RenderLocale monthDayPoint =
        qav1::RenderLocale::From(QLocale(QLocale::English, QLocale::UnitedStates));

    const std::span<const std::uint8_t> input(data, size);
    // The first byte chooses where the first capture ends.
    const std::size_t split = input.empty() ? 0 : std::min<std::size_t>(size - 1, input[0] * size / 256 + 1);

    qav1::DecoderState state;
    RunOnce(state, input.subspan(std::min<std::size_t>(1, size), split == 0 ? 0 : split - 1), dayMonthComma);
    RunOnce(state, input.subspan(split), monthDayPoint);
    return 0;
}
