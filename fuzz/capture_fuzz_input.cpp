#include "capture_fuzz_input.h"

#include "csv_export.h"
#include "decode_run.h"
#include "render_locale.h"
#include "renderings.h"

#include <QBuffer>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace qav1::fuzzing {
namespace {

// The captures are read from the file system, but from a file that lives in memory: a real
// file rewritten for every input costs a disk flush on close.
class ScratchCapture {
public:
    ScratchCapture() : fd_(::memfd_create("qav1-fuzz-capture", MFD_CLOEXEC))
    {
        if (fd_ < 0) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    // Replaces the file's contents; returns its path.
    const std::string& Hold(std::span<const std::uint8_t> bytes)
    {
        if (::ftruncate(fd_, 0) != 0) std::abort();
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t got = ::pwrite(fd_, bytes.data() + written, bytes.size() - written,
                                         static_cast<off_t>(written));
            if (got <= 0) std::abort();
            written += static_cast<std::size_t>(got);
        }
        return path_;
    }

private:
    int fd_;
    std::string path_;
};

// Slots written since the state was last renewed.
std::uint32_t highestSlotUsed = 0;

// The decoder state for one input, equal to a newly created one. It is renewed in place
// rather than created, because a new record table allocates and zero-fills its first chunk
// of slots (a third of a megabyte), which would dominate the time of every input.
DecoderState& FreshState()
{
    static DecoderState state;
    state.frameBuffer = FrameBuffer{};
    for (std::uint32_t k = 1; k <= highestSlotUsed; ++k) state.records.Slot(k) = TelemetryRecord{};
    highestSlotUsed = 0;
    state.records.Reset();
    return state;
}

// The last record's line of the export, written by the export's fast path, must say what
// the window's renderings say; and every entry's window text must render.
std::string CheckLastLine(const QByteArray& exported, const RecordTable& table, const RenderLocale& locale)
{
    const qsizetype end = exported.size() - 2;  // the last line's CR LF
    const qsizetype begin = exported.lastIndexOf("\r\n", end - 1) + 2;
    // The line's fields, the time first, then one per value entry; a field the line lacks
    // stays empty. Views into the export, not copies: the fuzzer checks a line per run.
    const std::string_view line(exported.constData() + begin, static_cast<std::size_t>(end - begin));
    std::array<std::string_view, kLastEntry - kLastIntegerEntry + 1> fields{};
    for (std::size_t i = 0, at = 0; i < fields.size() && at <= line.size(); ++i) {
        const std::size_t semicolon = std::min(line.find(';', at), line.size());
        fields[i] = line.substr(at, semicolon - at);
        at = semicolon + 1;
    }
    const auto bytes = [](const QByteArray& text) { return std::string_view(text.constData(), static_cast<std::size_t>(text.size())); };
    const TelemetryRecord& record = table.Slot(table.Count());
    if (fields[0] != bytes(SatelliteTimeText(record.fcpuRtcSeconds, locale).toLocal8Bit())) {
        return "the export's time field differs from the satellite time text";
    }
    for (const int k : ValueEntries()) {
        if (fields[static_cast<std::size_t>(k - kLastIntegerEntry)] !=
            bytes(Fixed2Text(record.values[static_cast<std::size_t>(k)], locale).toLocal8Bit())) {
            return "the export's field of entry " + std::to_string(k) + " differs from its Fixed2 text";
        }
    }
    for (const int k : Entries()) {
        if (EntryText(record, k, locale).size() > 400) return "entry " + std::to_string(k) + " renders too long";
    }
    return {};
}

std::string RunOnce(DecoderState& state, std::span<const std::uint8_t> capture, const RenderLocale& locale,
                    const CsvLineRenderer& renderer)
{
    static ScratchCapture scratch;
    const std::string& path = scratch.Hold(capture);
    std::string exportFailure;
    qint64 exportLines = -1;
    const ExportStep exportInMemory = [&](const std::string&, const RecordTable& table, const ExportContext&) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // One rendering thread, the caller's own, with a copy of the locale's renderer: the
        // fuzzer runs thousands of small captures a second, and starting render threads or
        // resolving the locale's time pattern (a few hundred QLocale renderings) for each
        // would dominate its time.
        if (WriteCsvExport(buffer, table, renderer, {}, 1) != WriteEnd::Finished) {
            exportFailure = "the export into memory failed";
        }
        exportLines = buffer.data().count("\r\n");
        // 146 fields a line, each followed by ";": no value may bring a ";" of its own.
        if (buffer.data().count(';') != 146 * exportLines) exportFailure = "an export line without 146 fields";
        if (exportFailure.empty() && table.Count() > 0) exportFailure = CheckLastLine(buffer.data(), table, locale);
        return ExportOutcome{.written = true, .path = "memory", .reason = {}};
    };
    const RunResult result =
        DecodeRun(state, path, [] { return YieldAnswer::Continue; }, exportInMemory);
    highestSlotUsed = std::max(highestSlotUsed, state.records.Count());

    if (result.outcome != RunOutcome::Completed) return "the run did not complete";
    if (!exportFailure.empty()) return exportFailure;
    if (result.recordCount != state.records.Count()) return "the run's count differs from the table's";
    if (state.records.Count() > state.records.SlotsCreated()) return "the count exceeds the slots created";
    if (exportLines != static_cast<qint64>(result.recordCount) + 1) return "the export has not one line per record";
    return {};
}

}  // namespace

std::string CheckCaptureInput(std::span<const std::uint8_t> input)
{
    static const RenderLocale dayMonthComma = RenderLocale::From(QLocale(QLocale::German, QLocale::Germany));
    static const RenderLocale monthDayPoint =
        RenderLocale::From(QLocale(QLocale::English, QLocale::UnitedStates));
    static const CsvLineRenderer dayMonthCommaLines(dayMonthComma);
    static const CsvLineRenderer monthDayPointLines(monthDayPoint);

    // The first byte chooses where the first capture ends.
    const std::size_t size = input.size();
    const std::size_t split = input.empty() ? 0 : std::min<std::size_t>(size - 1, input[0] * size / 256 + 1);

    DecoderState& state = FreshState();
    std::string failure = RunOnce(state, input.subspan(std::min<std::size_t>(1, size), split == 0 ? 0 : split - 1),
                                  dayMonthComma, dayMonthCommaLines);
    if (failure.empty()) failure = RunOnce(state, input.subspan(split), monthDayPoint, monthDayPointLines);
    return failure.empty() ? failure : failure + " (" + std::to_string(size) + "-byte input)";
}

}  // namespace qav1::fuzzing
