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
#include <utility>
#include <unistd.h>

namespace qav1 {

namespace {

constexpr int kFirstExportedValue = 4;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;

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
    const QByteArray time = renderer_.TimeBytes(record);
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

bool WriteCsvExport(QIODevice& device, const RecordTable& table, const RenderLocale& locale)
{
    CsvBlockWriter writer(device, locale);
    writer.WriteHeader();
    for (std::uint32_t r = 1; r <= table.Count() && !writer.Failed(); ++r) writer.Add(table.Slot(r));
    return writer.Flush();
}

ExportTarget::ExportTarget(std::unique_ptr<QFileDevice> file, std::string reportedPath, bool saveFile)
    : file_(std::move(file)), reportedPath_(std::move(reportedPath)), saveFile_(saveFile)
{
}

std::unique_ptr<ExportTarget> ExportTarget::Open(const QString& exportPath, const QString& capturePath,
                                                 QString& reason)
{
    if (NamesSameFile(exportPath, capturePath)) {
        reason = QStringLiteral("the export would replace the capture itself");
        return nullptr;
    }
    const QFileInfo target(exportPath);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or a pipe cannot be replaced by renaming; it is written in place.
        auto file = std::make_unique<QFile>();
        reason = OpenInPlace(*file, exportPath);
        if (!reason.isEmpty()) return nullptr;
        return std::unique_ptr<ExportTarget>(new ExportTarget(std::move(file), EncodedPath(exportPath), false));
    }
    auto file = std::make_unique<QSaveFile>(exportPath);
    if (!file->open(QIODevice::WriteOnly)) {
        reason = file->errorString();
        return nullptr;
    }
    return std::unique_ptr<ExportTarget>(new ExportTarget(std::move(file), EncodedPath(exportPath), true));
}

std::unique_ptr<ExportTarget> ExportTarget::StandardOutput(QString& reason)
{
    auto file = std::make_unique<QFile>();
    if (!file->open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = file->errorString();
        return nullptr;
    }
    return std::unique_ptr<ExportTarget>(new ExportTarget(std::move(file), "-", false));
}

ExportOutcome ExportTarget::Commit()
{
    // Without a commit the save file discards what it wrote and the old file stays.
    if (saveFile_ && !static_cast<QSaveFile&>(*file_).commit()) return Failed();
    return ExportOutcome{.written = true, .path = reportedPath_, .reason = {}};
}

ExportOutcome ExportTarget::Failed() const
{
    return ExportOutcome{.written = false, .path = reportedPath_, .reason = file_->errorString().toStdString()};
}

ExportOutcome WriteCsvExportFile(const QString& exportPath, const QString& capturePath,
                                 const RecordTable& table, const RenderLocale& locale)
{
    QString refused;
    const std::unique_ptr<ExportTarget> target = ExportTarget::Open(exportPath, capturePath, refused);
    if (!target) return NotWritten(exportPath, refused);
    if (!WriteCsvExport(target->Device(), table, locale)) return target->Failed();
    return target->Commit();
}

CsvStreamSink::CsvStreamSink(QString exportPath, QString capturePath, const RenderLocale& locale)
    : exportPath_(std::move(exportPath)), capturePath_(std::move(capturePath)), locale_(locale)
{
}

CsvStreamSink::CsvStreamSink(const RenderLocale& locale) : locale_(locale) {}

void CsvStreamSink::OpenOnce()
{
    if (opened_) return;
    opened_ = true;
    target_ = exportPath_.isEmpty() ? ExportTarget::StandardOutput(openFailure_)
                                    : ExportTarget::Open(exportPath_, capturePath_, openFailure_);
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

ExportOutcome CsvStreamSink::Finish(const std::string&)
{
    OpenOnce();
    if (!target_) return NotWritten(exportPath_.isEmpty() ? QStringLiteral("-") : exportPath_, openFailure_);
    if (!writer_->Flush()) return target_->Failed();
    return target_->Commit();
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
