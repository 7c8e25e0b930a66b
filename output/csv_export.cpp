/*
 * Renders the decoded record table as semicolon-separated 8-bit text and writes it to a device or
 * to a file. CsvLineRenderer builds the cached header and each record's line into a buffer sized
 * in advance. CsvFormatRenderer wraps it as a FormatRenderer, and each copy holds its own renderer
 * with its own time-writer state. MakeCsvLineWriter hands it to MakeFormatWriter, and
 * WriteCsvExport feeds the table through WriteTableLines. The file-level functions build the
 * SaveRequest through ExportRequestFor and write inside SaveFile, while CsvStreamSink gives
 * ExportStreamSink a factory that makes the writer on a device.
 */
#include "csv_export.h"

#include "entry_catalogue.h"
#include "export_formats.h"
#include "ordered_batch_writer.h"
#include "reception_time_text.h"
#include "renderings.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace qav1 {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Text in the system's 8-bit code page, the encoding of the whole file.
std::string LocalBytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// Each label is followed by ';' exactly like each record value, so header and record lines have
// the same field count.
std::string MakeHeaderLine(CsvColumns columns)
{
    std::string header;
    if (columns == CsvColumns::ReceptionTimeFirst) {
        header += kReceptionTimeTitle;
        header += ';';
    }
    header += "FCPU_Time;";
    const auto& catalogue = EntryCatalogue();
    for (const int k : ValueEntries()) {
        // The labels are ASCII, the same bytes in every 8-bit code page.
        header += catalogue[static_cast<std::size_t>(k)].label;
        header += ';';
    }
    header += kLineEnd;
    return header;
}

// The same for every export, so made once for each choice of columns.
const std::string& HeaderLine(CsvColumns columns)
{
    // Built on first use; function-local statics are initialised once, even when several threads
    // call this at once.
    static const std::string standard = MakeHeaderLine(CsvColumns::Standard);
    static const std::string receptionTimeFirst = MakeHeaderLine(CsvColumns::ReceptionTimeFirst);
    return columns == CsvColumns::ReceptionTimeFirst ? receptionTimeFirst : standard;
}

}  // namespace

CsvLineRenderer::CsvLineRenderer(const RenderLocale& locale, CsvColumns columns)
    : timeWriter_(locale), decimalPoint_(LocalBytes(QString(locale.decimalPoint))), columns_(columns)
{
}

void CsvLineRenderer::AppendHeader(std::string& out) const { out += HeaderLine(columns_); }

// Worst-case sum: the reception time plus ';' (when present), the time plus ';', then for each
// value its widest Fixed2 text, the separator's bytes and ';', and finally CR LF. With a one-byte
// separator, each value costs kFixed2MaxChars + 2.
std::size_t CsvLineRenderer::MaxRecordBytes(std::size_t timeBytes) const
{
    constexpr std::size_t kValues = ValueEntries().size();
    const std::size_t receptionBytes = columns_ == CsvColumns::ReceptionTimeFirst ? kReceptionTimeMaxChars + 1 : 0;
    return receptionBytes + timeBytes + 1 + kValues * (kFixed2MaxChars + decimalPoint_.size() + 1) + kLineEnd.size();
}

char* CsvLineRenderer::WriteRecord(char* out, std::string_view timeBytes, const TelemetryRecord& record) const
{
    if (columns_ == CsvColumns::ReceptionTimeFirst) {
        // ASCII: the same bytes in every 8-bit code page.
        if (record.hasReceptionTime) out = WriteReceptionTime(out, record.receptionMs);
        *out++ = ';';
    }
    std::memcpy(out, timeBytes.data(), timeBytes.size());
    out += timeBytes.size();
    *out++ = ';';
    // Values follow the same ValueEntries order as the header labels.
    for (const int k : ValueEntries()) {
        out = WriteFixed2(out, record.values[static_cast<std::size_t>(k)], decimalPoint_);
        *out++ = ';';
    }
    std::memcpy(out, kLineEnd.data(), kLineEnd.size());
    return out + kLineEnd.size();
}

namespace {

// The time writer keeps the day it rendered last.
class CsvFormatRenderer final : public FormatRenderer {
public:
    explicit CsvFormatRenderer(const CsvLineRenderer& renderer) : renderer_(renderer) {}

    // Each copy carries its own renderer, so the time writer's remembered day is never shared
    // between copies.
    std::unique_ptr<FormatRenderer> Copy() const override { return std::make_unique<CsvFormatRenderer>(renderer_); }
    std::string Header() const override { return HeaderLine(renderer_.Columns()); }

    void Append(LineBlock& out, const TelemetryRecord& record) override
    {
        // The time is rendered first because its length sizes the reservation; EndAt gets the real
        // end, which lies within the reserved room.
        const std::string_view time = renderer_.TimeBytes(record);
        char* at = out.Reserve(renderer_.MaxRecordBytes(time.size()));
        out.EndAt(renderer_.WriteRecord(at, time, record));
    }

    // The time (field 0) and entry k's field (k - 3), each with its ";"; the standard
    // columns only.
    bool AppendEntriesOnly(std::string& out, std::string_view line, const std::vector<int>& entries) const override
    {
        // With the reception-time column every index below would shift by one, so only standard
        // lines are handled.
        if (renderer_.Columns() != CsvColumns::Standard) return false;
        const std::vector<std::string_view> fields = SeparatedFields(line, ';');
        out += fields[0];
        out += ';';
        for (int k : entries) {
            // Field 0 is the time, so entry kFirstValueEntry sits in field 1 and entry k in field
            // k - kFirstValueEntry + 1.
            out += fields[static_cast<std::size_t>(k - kFirstValueEntry + 1)];
            out += ';';
        }
        // Since every field ends with ';', splitting the line leaves CR LF as the last field.
        out += fields.back();  // the line end after the last ";"
        return true;
    }

private:
    CsvLineRenderer renderer_;
};

}  // namespace

std::unique_ptr<FormatRenderer> MakeCsvRenderer(const CsvLineRenderer& renderer)
{
    return std::make_unique<CsvFormatRenderer>(renderer);
}

std::unique_ptr<FormatRenderer> MakeCsvRenderer(const RenderLocale& locale, CsvColumns columns)
{
    return MakeCsvRenderer(CsvLineRenderer(locale, columns));
}

std::unique_ptr<OrderedBatchWriter> MakeCsvLineWriter(QIODevice& device, const RenderLocale& locale, int renderThreads,
                                                      CsvColumns columns)
{
    return MakeCsvLineWriter(device, CsvLineRenderer(locale, columns), renderThreads);
}

std::unique_ptr<OrderedBatchWriter> MakeCsvLineWriter(QIODevice& device, const CsvLineRenderer& renderer,
                                                      int renderThreads)
{
    return MakeFormatWriter(device, CsvFormatRenderer(renderer), renderThreads);
}

std::string CsvHeaderLine(CsvColumns columns) { return HeaderLine(columns); }

bool WriteCsvExport(QIODevice& device, const RecordTable& table, const RenderLocale& locale)
{
    // No yield callback is given, so only a write failure can keep the result from Finished.
    return WriteCsvExport(device, table, locale, {}) == WriteEnd::Finished;
}

WriteEnd WriteCsvExport(QIODevice& device, const RecordTable& table, const RenderLocale& locale,
                        const YieldToWindow& yieldToWindow, int renderThreads, CsvColumns columns)
{
    return WriteTableLines(*MakeCsvLineWriter(device, locale, renderThreads, columns), table, yieldToWindow);
}

WriteEnd WriteCsvExport(QIODevice& device, const RecordTable& table, const CsvLineRenderer& renderer,
                        const YieldToWindow& yieldToWindow, int renderThreads)
{
    return WriteTableLines(*MakeCsvLineWriter(device, renderer, renderThreads), table, yieldToWindow);
}

SaveRequest CsvExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath)
{
    return ExportRequestFor(ExportFormat::Csv, capturePath, namedPath);
}

ExportOutcome WriteCsvExportFile(const std::string& exportPath, const std::string& capturePath,
                                 const RecordTable& table, const RenderLocale& locale, const ExportContext& context)
{
    // exportPath goes in as the named path, so it is used in place of the name derived from the
    // capture.
    SaveRequest request = CsvExportRequest(capturePath, exportPath);
    request.keepExistingFile = context.readStoppedEarly;
    return ExportOutcomeOf(SaveFile(request, [&](QIODevice& device, std::string&) {
                        return WriteCsvExport(device, table, locale, context.yieldToWindow);
                    }),
                    request.path);
}

CsvStreamSink::CsvStreamSink(std::optional<SaveRequest> request, const RenderLocale& locale, int renderThreads,
                             CsvColumns columns)
    : ExportStreamSink(std::move(request), [locale, renderThreads, columns](QIODevice& device) {
          return MakeCsvLineWriter(device, locale, renderThreads, columns);
      })
{
}

ExportOutcome CsvExport(const std::string& capturePath, const RecordTable& table, const RenderLocale& locale,
                        const ExportContext& context)
{
    // No named path, so the request derives the name from the capture, next to it.
    SaveRequest request = CsvExportRequest(capturePath, std::nullopt);
    request.keepExistingFile = context.readStoppedEarly;
    return ExportOutcomeOf(SaveFile(request, [&](QIODevice& device, std::string&) {
                        return WriteCsvExport(device, table, locale, context.yieldToWindow);
                    }),
                    request.path);
}

ExportStep MakeCsvExportStep(const RenderLocale& locale)
{
    // The locale is copied into the step; each call makes a fresh renderer, so the time pattern is
    // resolved once per export.
    return [locale](const std::string& capturePath, const RecordTable& table, const ExportContext& context) {
        return CsvExport(capturePath, table, locale, context);
    };
}

}  // namespace qav1
