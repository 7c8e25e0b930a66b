#include "csv_export.h"

#include "derived_output_path.h"
#include "entry_catalogue.h"
#include "renderings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace qav1 {

namespace {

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

bool WriteBlock(QIODevice& device, const char* bytes, std::size_t size)
{
    return size == 0 || device.write(bytes, static_cast<qint64>(size)) == static_cast<qint64>(size);
}

// Opens a device or a pipe for writing without waiting: a pipe that no process reads would
// otherwise block the open, and the run, for ever. The writes then wait as usual. Returns
// why it could not be opened, or the empty text.
QString OpenInPlace(QFile& file, const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENXIO ? QStringLiteral("no process reads the pipe")
                              : QString::fromLocal8Bit(std::strerror(errno));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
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
    for (const int k : ValueEntries()) {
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
    constexpr std::size_t kValues = ValueEntries().size();
    return timeBytes + 1 + kValues * (kFixed2MaxChars + decimalPoint_.size() + 1) + kLineEnd.size();
}

char* CsvLineRenderer::WriteRecord(char* out, const QByteArray& timeBytes, const TelemetryRecord& record) const
{
    std::memcpy(out, timeBytes.constData(), static_cast<std::size_t>(timeBytes.size()));
    out += timeBytes.size();
    *out++ = ';';
    for (const int k : ValueEntries()) {
        out = WriteFixed2(out, record.values[static_cast<std::size_t>(k)], decimalPoint_);
        *out++ = ';';
    }
    std::memcpy(out, kLineEnd.data(), kLineEnd.size());
    return out + kLineEnd.size();
}

bool WriteCsvExport(QIODevice& device, const RecordTable& table, const RenderLocale& locale)
{
    const CsvLineRenderer renderer(locale);
    std::string header;
    renderer.AppendHeader(header);
    if (!WriteBlock(device, header.data(), header.size())) return false;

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
            if (!WriteBlock(device, block.get(), used)) return false;
            used = 0;
            if (capacity < room) {
                capacity = room;
                block = std::make_unique_for_overwrite<char[]>(capacity);
            }
        }
        used = static_cast<std::size_t>(renderer.WriteRecord(block.get() + used, time, record) - block.get());
    }
    return WriteBlock(device, block.get(), used);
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
        QFile file;
        if (const QString refused = OpenInPlace(file, exportPath); !refused.isEmpty()) {
            return NotWritten(exportPath, refused);
        }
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
