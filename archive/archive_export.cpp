#include "archive_export.h"

#include "frame_buffer.h"

#include <memory>

namespace qav1 {

ArchiveExportResult ExportArchive(ArchiveFile& archive, const ArchiveRange& range, RecordSink& sink,
                                  FrameBuffer& buffer, const ArchiveExportHooks& hooks)
{
    ArchiveExportResult result;
    try {
        archive.BeginRead();
        ArchiveReader reader(archive.Db(), range);
        const std::uint64_t total = hooks.progress ? reader.Count() : 0;
        while (reader.Next()) {
            TelemetryRecord* record = sink.NextRecord();
            if (record == nullptr) throw SqliteError(0, "out of memory for another record");
            DecodeStoredFrame(reader.Frame(), reader.FirstReceivedMs(), buffer, *record);
            sink.RecordDecoded();
            ++result.records;
            if (hooks.progress) hooks.progress(result.records, total);
            if ((result.records & 0xFF) == 0 && hooks.keepGoing && !hooks.keepGoing()) {
                archive.Rollback();
                result.outcome = ArchiveExportResult::Outcome::Interrupted;
                return result;
            }
        }
        archive.Rollback();
    } catch (const ArchiveRefused& refused) {
        archive.Rollback();
        result.outcome = ArchiveExportResult::Outcome::ArchiveNotRead;
        result.exported.reason = refused.what();
        return result;
    } catch (const SqliteError& error) {
        archive.Rollback();
        result.outcome = ArchiveExportResult::Outcome::ArchiveNotRead;
        result.exported.reason = error.what();
        return result;
    }
    const ExportContext context{.readStoppedEarly = false, .yieldToWindow = {}};
    result.exported = sink.Finish(archive.Path(), context);
    result.outcome = result.exported.written ? ArchiveExportResult::Outcome::Written
                                             : ArchiveExportResult::Outcome::NotWritten;
    return result;
}

ArchiveExportResult ExportArchive(ArchiveFile& archive, const ArchiveRange& range, RecordSink& sink,
                                  const ArchiveExportHooks& hooks)
{
    const auto buffer = std::make_unique<FrameBuffer>();
    return ExportArchive(archive, range, sink, *buffer, hooks);
}

}  // namespace qav1
