#include "csv_export.h"

#include "derived_output_path.h"
#include "entry_catalogue.h"
#include "renderings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>
#include <system_error>

namespace qav1 {

namespace {

constexpr int kFirstExportedValue = 4;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

std::string LocalBytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

QString DecodedPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string EncodedPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

bool NamesSameFile(const QString& a, const QString& b)
{
    if (QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath())) {
        return true;
    }
    std::error_code error;  // a path that does not exist names no file
    return std::filesystem::equivalent(EncodedPath(a), EncodedPath(b), error);
}

bool WriteBlock(QIODevice& device, const std::string& block)
{
    return device.write(block.data(), static_cast<qint64>(block.size())) == static_cast<qint64>(block.size());
}

ExportOutcome NotWritten(const QString& exportPath, QString reason)
{
    return ExportOutcome{.written = false, .path = EncodedPath(exportPath), .reason = reason.toStdString()};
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

void CsvLineRenderer::AppendRecord(std::string& out, const TelemetryRecord& record) const
{
    out += SatelliteTimeText(static_cast<double>(record.fcpuRtcSeconds), locale_).toLocal8Bit();
    out += ';';
    for (int k = kFirstExportedValue; k <= kLastEntry; ++k) {
        AppendFixed2(out, record.values[static_cast<std::size_t>(k)], decimalPoint_);
        out += ';';
    }
    out += kLineEnd;
}

bool WriteCsvExport(QIODevice& device, const RecordTable& table, const RenderLocale& locale)
{
    const CsvLineRenderer renderer(locale);
    std::string block;
    block.reserve(kBlockBytes + kBlockBytes / 4);
    renderer.AppendHeader(block);
    for (std::uint32_t r = 1; r <= table.Count(); ++r) {
        renderer.AppendRecord(block, table.Slot(r));
        if (block.size() >= kBlockBytes) {
            if (!WriteBlock(device, block)) return false;
            block.clear();
        }
    }
    return WriteBlock(device, block);
}

ExportOutcome WriteCsvExportFile(const QString& exportPath, const QString& capturePath,
                                 const RecordTable& table, const RenderLocale& locale)
{
    if (NamesSameFile(exportPath, capturePath)) {
        return NotWritten(exportPath, QStringLiteral("the export would replace the capture itself"));
    }

    const QFileInfo target(exportPath);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or a pipe cannot be replaced by renaming; it is written in place.
        QFile file(exportPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return NotWritten(exportPath, file.errorString());
        if (!WriteCsvExport(file, table, locale)) return NotWritten(exportPath, file.errorString());
        return ExportOutcome{.written = true, .path = EncodedPath(exportPath), .reason = {}};
    }

    QSaveFile file(exportPath);
    if (!file.open(QIODevice::WriteOnly)) return NotWritten(exportPath, file.errorString());
    // Without a commit the save file discards what it wrote and the old file stays.
    if (!WriteCsvExport(file, table, locale)) return NotWritten(exportPath, file.errorString());
    if (!file.commit()) return NotWritten(exportPath, file.errorString());
    return ExportOutcome{.written = true, .path = EncodedPath(exportPath), .reason = {}};
}

ExportOutcome CsvExport(const std::string& capturePath, const RecordTable& table,
                        const RenderLocale& locale)
{
    const QString capture = DecodedPath(capturePath);
    return WriteCsvExportFile(DerivedOutputPath(capture, QStringLiteral(".csv")), capture, table, locale);
}

ExportStep MakeCsvExportStep(const RenderLocale& locale)
{
    return [locale](const std::string& capturePath, const RecordTable& table) {
        return CsvExport(capturePath, table, locale);
    };
}

}  // namespace qav1
