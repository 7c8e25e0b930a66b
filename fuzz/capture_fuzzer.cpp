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
#include <cstdlib>
#include <span>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The captures are read from the file system, as the program reads them, but from a file
// that lives in memory: a real file rewritten for every input costs a disk flush on close.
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

void RunOnce(qav1::DecoderState& state, std::span<const std::uint8_t> capture,
             const qav1::RenderLocale& locale)
{
    static ScratchCapture scratch;
    const std::string& path = scratch.Hold(capture);
    qint64 exportLines = -1;
    const qav1::ExportStep exportInMemory = [&](const std::string&, const qav1::RecordTable& table) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!qav1::WriteCsvExport(buffer, table, locale)) std::abort();
        exportLines = buffer.data().count("\r\n");
        // 146 fields a line, each followed by ";": no value may bring a ";" of its own.
        if (buffer.data().count(';') != 146 * exportLines) std::abort();
        return qav1::ExportOutcome{.written = true, .path = "memory", .reason = {}};
    };
    const qav1::RunResult result = qav1::DecodeRun(
        state, path, [] { return qav1::YieldAnswer::Continue; }, exportInMemory,
        [](const qav1::UserMessage&) {});

    if (result.outcome != qav1::RunOutcome::Completed) std::abort();
    if (result.recordCount != state.records.Count()) std::abort();
    if (state.records.Count() > state.records.SlotsCreated()) std::abort();
    if (exportLines != static_cast<qint64>(result.recordCount) + 1) std::abort();
    if (result.continueOnFailure != (result.recordCount > 0)) std::abort();
    highestSlotUsed = std::max(highestSlotUsed, result.recordCount);
}

// The decoder state for one input, equal to a newly created one, so that an input gives the
// same result alone or after others; it is renewed in place rather than created, because a
// new record table allocates and zero-fills its first chunk of slots (a third of a
// megabyte), which would dominate the time of every input.
qav1::DecoderState& FreshState()
{
    static qav1::DecoderState state;
    state.frameBuffer = qav1::FrameBuffer{};
    for (std::uint32_t k = 1; k <= highestSlotUsed; ++k) state.records.Slot(k) = qav1::TelemetryRecord{};
    highestSlotUsed = 0;
    state.records.Reset();
    state.runInProgress = false;
    state.bytesConsumed = 0;
    return state;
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

    qav1::DecoderState& state = FreshState();
    RunOnce(state, input.subspan(std::min<std::size_t>(1, size), split == 0 ? 0 : split - 1), dayMonthComma);
    RunOnce(state, input.subspan(split), monthDayPoint);
    return 0;
}
