#include "csv_export.h"

#include "entry_catalogue.h"
#include "renderings.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace qav1 {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;

std::string LocalBytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

bool WriteBlock(QIODevice& device, const char* bytes, std::size_t size)
{
    return size == 0 || device.write(bytes, static_cast<qint64>(size)) == static_cast<qint64>(size);
}

// Records between two yields of a long export: about a quarter of a megabyte of lines.
constexpr std::uint32_t kRecordsPerYield = 256;

}  // namespace

CsvLineRenderer::CsvLineRenderer(const RenderLocale& locale)
    : timeWriter_(locale), decimalPoint_(LocalBytes(QString(locale.decimalPoint)))
{
}

void CsvLineRenderer::AppendHeader(std::string& out) const
{
    out += "FCPU_Time;";
    const auto& catalogue = EntryCatalogue();
    for (const int k : ValueEntries()) {
        // The labels are ASCII, the same bytes in every 8-bit code page.
        out += catalogue[static_cast<std::size_t>(k)].label;
        out += ';';
    }
    out += kLineEnd;
}

std::size_t CsvLineRenderer::MaxRecordBytes(std::size_t timeBytes) const
{
    constexpr std::size_t kValues = ValueEntries().size();
    return timeBytes + 1 + kValues * (kFixed2MaxChars + decimalPoint_.size() + 1) + kLineEnd.size();
}

char* CsvLineRenderer::WriteRecord(char* out, std::string_view timeBytes, const TelemetryRecord& record) const
{
    std::memcpy(out, timeBytes.data(), timeBytes.size());
    out += timeBytes.size();
    *out++ = ';';
    for (const int k : ValueEntries()) {
        out = WriteFixed2(out, record.values[static_cast<std::size_t>(k)], decimalPoint_);
        *out++ = ';';
    }
    std::memcpy(out, kLineEnd.data(), kLineEnd.size());
    return out + kLineEnd.size();
}

CsvBlockWriter::CsvBlockWriter(QIODevice& device, const RenderLocale& locale) : device_(device), renderer_(locale) {}

bool CsvBlockWriter::WriteBytes(const char* bytes, std::size_t size)
{
    if (failed_) return false;
    failed_ = !WriteBlock(device_, bytes, size);
    return !failed_;
}

bool CsvBlockWriter::WriteHeader()
{
    std::string header;
    renderer_.AppendHeader(header);
    return WriteBytes(header.data(), header.size());
}

bool CsvBlockWriter::Add(const TelemetryRecord& record)
{
    if (failed_) return false;
    const std::string_view time = renderer_.TimeBytes(record);
    const std::size_t room = renderer_.MaxRecordBytes(static_cast<std::size_t>(time.size()));
    if (capacity_ - used_ < room) {
        if (!Flush()) return false;
        // The block starts small and doubles up to its full size, so a short export needs
        // no megabyte; it is left uninitialised: only bytes lines were written into are read.
        if (capacity_ < kBlockBytes || capacity_ < room) {
            capacity_ = std::max({room, std::min(kBlockBytes, 2 * capacity_), kFirstBlockBytes});
            block_ = std::make_unique_for_overwrite<char[]>(capacity_);
        }
    }
    used_ = static_cast<std::size_t>(renderer_.WriteRecord(block_.get() + used_, time, record) - block_.get());
    return true;
}

bool CsvBlockWriter::Flush()
{
    const bool written = WriteBytes(block_.get(), used_);
    used_ = 0;
    return written;
}

std::string CsvHeaderLine()
{
    std::string header;
    CsvLineRenderer(RenderLocale{}).AppendHeader(header);
    return header;
}

bool WriteCsvExport(QIODevice& device, const RecordTable& table, const RenderLocale& locale)
{
    return WriteCsvExport(device, table, locale, {}) == WriteEnd::Finished;
}

WriteEnd WriteCsvExport(QIODevice& device, const RecordTable& table, const RenderLocale& locale,
                        const YieldToWindow& yieldToWindow)
{
    CsvBlockWriter writer(device, locale);
    writer.WriteHeader();
    for (std::uint32_t r = 1; r <= table.Count() && !writer.Failed(); ++r) {
        writer.Add(table.Slot(r));
        if (yieldToWindow && r % kRecordsPerYield == 0 && yieldToWindow() == YieldAnswer::Abandon)
            return WriteEnd::Abandoned;
    }
    return writer.Flush() ? WriteEnd::Finished : WriteEnd::Failed;
}

SaveRequest CsvExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath)
{
    return ExportRequest(capturePath, namedPath, ".csv", CsvHeaderLine());
}

ExportOutcome WriteCsvExportFile(const std::string& exportPath, const std::string& capturePath,
                                 const RecordTable& table, const RenderLocale& locale, const ExportContext& context)
{
    SaveRequest request = CsvExportRequest(capturePath, exportPath);
    request.keepExistingFile = context.readStoppedEarly;
    return ExportOutcomeOf(SaveFile(request, [&](QIODevice& device, std::string&) {
                        return WriteCsvExport(device, table, locale, context.yieldToWindow);
                    }),
                    request.path);
}

CsvStreamSink::CsvStreamSink(SaveRequest request, const RenderLocale& locale)
    : request_(std::move(request)), locale_(locale)
{
}

CsvStreamSink::CsvStreamSink(const RenderLocale& locale) : locale_(locale) {}

void CsvStreamSink::OpenOnce()
{
    if (opened_) return;
    opened_ = true;
    target_ = request_ ? ExportTarget::Open(*request_, openFailure_) : ExportTarget::StandardOutput(openFailure_);
    if (!target_) return;
    writer_ = std::make_unique<CsvBlockWriter>(target_->Device(), locale_);
    writer_->WriteHeader();
}

TelemetryRecord* CsvStreamSink::NextRecord()
{
    OpenOnce();
    return &record_;
}

void CsvStreamSink::RecordDecoded()
{
    // A failed open or write leaves the export unwritten; decoding goes on regardless.
    if (writer_) writer_->Add(record_);
}

ExportOutcome CsvStreamSink::Finish(const std::string&, const ExportContext& context)
{
    OpenOnce();
    if (!target_) return ExportOutcome{.written = false, .path = request_ ? request_->path : "-", .reason = openFailure_};
    if (!writer_->Flush()) return target_->Failed();
    return target_->Commit(context);
}

ExportOutcome CsvExport(const std::string& capturePath, const RecordTable& table, const RenderLocale& locale,
                        const ExportContext& context)
{
    SaveRequest request = CsvExportRequest(capturePath, std::nullopt);
    request.keepExistingFile = context.readStoppedEarly;
    return ExportOutcomeOf(SaveFile(request, [&](QIODevice& device, std::string&) {
                        return WriteCsvExport(device, table, locale, context.yieldToWindow);
                    }),
                    request.path);
}

ExportStep MakeCsvExportStep(const RenderLocale& locale)
{
    return [locale](const std::string& capturePath, const RecordTable& table, const ExportContext& context) {
        return CsvExport(capturePath, table, locale, context);
    };
}

}  // namespace qav1
