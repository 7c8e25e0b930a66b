#include "span_export.h"

#include "csv_export.h"
#include "json_lines.h"

#include <algorithm>
#include <string_view>

namespace qav1 {

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

// The fields of a line whose every field ends in `separator`, up to the line end.
std::vector<std::string_view> Fields(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t at = line.find(separator); at != std::string_view::npos; at = line.find(separator, start)) {
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The kept CSV fields: the time (field 0) and entry k's (field k - 3), each with its ";".
void AppendCsvFields(std::string& out, std::string_view line, const std::vector<int>& entries)
{
    const std::vector<std::string_view> fields = Fields(line, ';');
    out += fields[0];
    out += ';';
    for (int k : entries) {
        out += fields[static_cast<std::size_t>(k - kFirstValueEntry + 1)];
        out += ';';
    }
    out += fields.back();  // the line end after the last ";"
}

// The kept JSON members: the reception time (member 0), the satellite time (member 1,
// entry 1) and entry k's (member k). Keys and values hold no commas.
void AppendJsonMembers(std::string& out, std::string_view line, const std::vector<int>& entries)
{
    const std::size_t close = line.rfind('}');
    const std::vector<std::string_view> members = Fields(line.substr(1, close - 1), ',');
    out += '{';
    out += members[0];
    out += ',';
    out += members[static_cast<std::size_t>(kFirstEntry)];
    for (int k : entries) {
        out += ',';
        out += members[static_cast<std::size_t>(k)];
    }
    out += line.substr(close);
}

}  // namespace

bool WriteSpan(QIODevice& device, const RecordSource& records, const SpanSelection& selection, SpanFormat format,
               const RenderLocale& locale)
{
    std::vector<int> entries = selection.entries;
    std::ranges::sort(entries);
    std::erase_if(entries, [](int k) { return !IsValueEntry(k); });
    const bool allEntries = selection.entries.empty();

    std::string out;
    const auto flush = [&] {
        const bool written = device.write(out.data(), static_cast<qint64>(out.size())) == static_cast<qint64>(out.size());
        out.clear();
        return written;
    };
    std::string line;
    TelemetryRecord scratch;
    if (format == SpanFormat::Csv) {
        const std::string header = CsvHeaderLine();
        if (allEntries)
            out += header;
        else
            AppendCsvFields(out, header, entries);
        CsvLineRenderer renderer(locale);
        for (std::uint32_t r : selection.records) {
            const TelemetryRecord& record = records.Record(r, scratch);
            const std::string_view time = renderer.TimeBytes(record);
            line.resize(renderer.MaxRecordBytes(time.size()));
            const char* end = renderer.WriteRecord(line.data(), time, record);
            const std::string_view rendered(line.data(), static_cast<std::size_t>(end - line.data()));
            if (allEntries)
                out += rendered;
            else
                AppendCsvFields(out, rendered, entries);
            if (out.size() >= kFlushBytes && !flush()) return false;
        }
    } else {
        JsonLinesRenderer renderer;
        line.resize(renderer.MaxRecordBytes());
        for (std::uint32_t r : selection.records) {
            const char* end = renderer.WriteRecord(line.data(), records.Record(r, scratch));
            const std::string_view rendered(line.data(), static_cast<std::size_t>(end - line.data()));
            if (allEntries)
                out += rendered;
            else
                AppendJsonMembers(out, rendered, entries);
            if (out.size() >= kFlushBytes && !flush()) return false;
        }
    }
    return flush();
}

SaveOutcome SaveSpan(const std::string& path, const RecordSource& records, const SpanSelection& selection,
                     SpanFormat format, const RenderLocale& locale)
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
