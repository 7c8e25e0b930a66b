#include "span_export.h"

#include "format_renderer.h"

#include <algorithm>
#include <string_view>

namespace qav1 {

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

}  // namespace

bool WriteSpan(QIODevice& device, const RecordSource& records, const SpanSelection& selection, ExportFormat format,
               const RenderLocale& locale)
{
    std::vector<int> entries = selection.entries;
    std::ranges::sort(entries);
    std::erase_if(entries, [](int k) { return !IsValueEntry(k); });
    const bool allEntries = selection.entries.empty();
    // The export's own renderer in its standard form: no extra column, no limits.
    const std::unique_ptr<FormatRenderer> renderer = MakeFormatRenderer(format, ExportSettings{.locale = locale});

    std::string out;
    const auto flush = [&] {
        const bool written = device.write(out.data(), static_cast<qint64>(out.size())) == static_cast<qint64>(out.size());
        out.clear();
        return written;
    };
    // A line as the whole export has it, or only the kept entries' parts of it.
    const auto add = [&](std::string_view line) {
        if (allEntries || !renderer->AppendEntriesOnly(out, line, entries)) out += line;
    };
    if (const std::string header = renderer->Header(); !header.empty()) add(header);
    LineBlock line;
    TelemetryRecord scratch;
    for (std::uint32_t r : selection.records) {
        line.Clear();
        renderer->Append(line, records.Record(r, scratch));
        add(std::string_view(line.Data(), line.Size()));
        if (out.size() >= kFlushBytes && !flush()) return false;
    }
    return flush();
}

SaveOutcome SaveSpan(const std::string& path, const RecordSource& records, const SpanSelection& selection,
                     ExportFormat format, const RenderLocale& locale)
{
    // The user named the path in the dialog: it may be anything the user chose.
    SaveRequest request;
    request.path = path;
    request.what = "span";
    return SaveFile(request, [&](QIODevice& device, std::string&) {
        return WriteSpan(device, records, selection, format, locale) ? WriteEnd::Finished : WriteEnd::Failed;
    });
}

}  // namespace qav1
