#include "csv_export.h"

#include "derived_output_path.h"
#include "entry_catalogue.h"
#include "renderings.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qav1 {

namespace {

constexpr int kFirstExportedValue = 4;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

std::string LocalBytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

bool WriteBlock(QIODevice& device, const char* bytes, std::size_t size)
{
    return size == 0 || device.write(bytes, static_cast<qint64>(size)) == static_cast<qint64>(size);
}

ExportOutcome SaveExport(const SaveRequest& request, const RecordTable& table, const RenderLocale& locale,
                         const ExportContext& context)
{
    const SaveOutcome saved = SaveFile(request, [&](QIODevice& device, std::string&) {
        return WriteCsvExport(device, table, locale, context.yieldToWindow);
    });
    return ExportOutcome{.written = saved.Saved(),
                         .path = request.path,
                         .reason = saved.reason,
                         .abandoned = saved.kind == SaveOutcome::Kind::Abandoned};
}

}  // namespace

CsvLineRenderer::CsvLineRenderer(const RenderLocale& locale)
    : locale_(locale), decimalPoint_(LocalBytes(QString(locale.decimalPoint)))
{
}

void CsvLineRenderer::AppendHeader(std::string& out) const
{
    out += "FCPU_Time;";
    const auto& catalogue = EntryCatalogue();
    for (int k = kFirstExportedValue; k <= kLastEntry; ++k) {
        // The labels are ASCII, the same bytes in every 8-bit code page.
        out += catalogue[static_cast<std::size_t>(k)].label;
        out += ';';
    }
    out += kLineEnd;
}

QByteArray CsvLineRenderer::TimeBytes(const TelemetryRecord& record) const
{
    return SatelliteTimeText(static_cast<double>(record.fcpuRtcSeconds), locale_).toLocal8Bit();
}

std::size_t CsvLineRenderer::MaxRecordBytes(std::size_t timeBytes) const
{
    constexpr std::size_t kValues = kLastEntry - kFirstExportedValue + 1;
    return timeBytes + 1 + kValues * (kFixed2MaxChars + decimalPoint_.size() + 1) + kLineEnd.size();
}

char* CsvLineRenderer::WriteRecord(char* out, const QByteArray& timeBytes, const TelemetryRecord& record) const
{
    std::memcpy(out, timeBytes.constData(), static_cast<std::size_t>(timeBytes.size()));
    out += timeBytes.size();
    *out++ = ';';
    for (int k = kFirstExportedValue; k <= kLastEntry; ++k) {
        out = WriteFixed2(out, record.values[static_cast<std::size_t>(k)], decimalPoint_);
        *out++ = ';';
    }
    std::memcpy(out, kLineEnd.data(), kLineEnd.size());
    return out + kLineEnd.size();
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
    const CsvLineRenderer renderer(locale);
    std::string header;
    renderer.AppendHeader(header);
    if (!WriteBlock(device, header.data(), header.size())) return WriteEnd::Failed;

    // Lines are rendered straight into one block, which goes out whenever it is full. The
    // block is sized to the export (a short one needs no megabyte) and left uninitialised:
    // only the bytes that lines were written into are ever read.
    const std::size_t lineRoom = renderer.MaxRecordBytes(0) + 1024;
    std::size_t capacity = std::min<std::size_t>(std::size_t{table.Count()} * lineRoom, kBlockBytes + lineRoom);
    auto block = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t used = 0;
    for (std::uint32_t r = 1; r <= table.Count(); ++r) {
        const TelemetryRecord& record = table.Slot(r);
        const QByteArray time = renderer.TimeBytes(record);
        const std::size_t room = renderer.MaxRecordBytes(static_cast<std::size_t>(time.size()));
        if (capacity - used < room) {
            if (!WriteBlock(device, block.get(), used)) return WriteEnd::Failed;
            if (yieldToWindow && yieldToWindow() == YieldAnswer::Abandon) return WriteEnd::Abandoned;
            used = 0;
            if (capacity < room) {
                capacity = room;
                block = std::make_unique_for_overwrite<char[]>(capacity);
            }
        }
        used = static_cast<std::size_t>(renderer.WriteRecord(block.get() + used, time, record) - block.get());
    }
    return WriteBlock(device, block.get(), used) ? WriteEnd::Finished : WriteEnd::Failed;
}

ExportOutcome WriteCsvExportFile(const std::string& exportPath, const std::string& capturePath,
                                 const RecordTable& table, const RenderLocale& locale, const ExportContext& context)
{
    SaveRequest request;
    request.path = exportPath;
    request.what = "export";
    request.capturePath = capturePath;
    request.keepExistingFile = context.readStoppedEarly;
    return SaveExport(request, table, locale, context);
}

ExportOutcome CsvExport(const std::string& capturePath, const RecordTable& table, const RenderLocale& locale,
                        const ExportContext& context)
{
    SaveRequest request;
    request.path = DerivedOutputPath(capturePath, ".csv");
    request.derivedName = true;
    request.ownFirstLine = CsvHeaderLine();
    request.what = "export";
    request.capturePath = capturePath;
    request.keepExistingFile = context.readStoppedEarly;
    return SaveExport(request, table, locale, context);
}

ExportStep MakeCsvExportStep(const RenderLocale& locale)
{
    return [locale](const std::string& capturePath, const RecordTable& table, const ExportContext& context) {
        return CsvExport(capturePath, table, locale, context);
    };
}

}  // namespace qav1
