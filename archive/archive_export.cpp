#include "archive_export.h"

#include "frame_buffer.h"

#include <memory>

namespace qav1 {

namespace {

// Walks the range in archive order in one read transaction and hands each record to
// take (false: no room for it). The result says how far it came; its outcome is Written
// when every record was taken.
ArchiveExportResult WalkArchive(ArchiveFile& archive, const ArchiveRange& range, const ArchiveExportHooks& hooks,
                                const std::function<bool(const ArchiveReader&)>& take)
{
    ArchiveExportResult result;
    try {
        const ArchiveTransaction transaction(archive, ArchiveTransaction::Kind::Read);
        ArchiveReader reader(archive.Db(), range);
        const std::uint64_t total = hooks.progress ? reader.Count() : 0;
        while (reader.Next()) {
            if (!take(reader)) throw DbError("out of memory for another record");
            ++result.records;
            if (hooks.progress) hooks.progress(result.records, total);
            // Often: a record read from a cold disk can take a millisecond, and the window's
            // pacer looks at the clock only every few calls.
            if ((result.records & 0xF) == 0 && hooks.keepGoing && !hooks.keepGoing()) {
                result.outcome = ArchiveExportResult::Outcome::Interrupted;
                return result;
            }
        }
    } catch (const ArchiveRefused& refused) {
        result.outcome = ArchiveExportResult::Outcome::ArchiveNotRead;
        result.exported.reason = refused.what();
    } catch (const DbError& error) {
        result.outcome = ArchiveExportResult::Outcome::ArchiveNotRead;
        result.exported.reason = error.what();
    }
    return result;
}

}  // namespace

ArchiveExportResult ExportArchive(ArchiveFile& archive, const ArchiveRange& range, RecordSink& sink,
                                  FrameBuffer& buffer, const ArchiveExportHooks& hooks)
{
    ArchiveExportResult result = WalkArchive(archive, range, hooks, [&](const ArchiveReader& reader) {
        TelemetryRecord* record = sink.NextRecord();
        if (record == nullptr) return false;
        DecodeStoredFrame(reader.Frame(), reader.FirstReceivedMs(), buffer, *record);
        sink.RecordDecoded();
        return true;
    });
    if (result.outcome != ArchiveExportResult::Outcome::Written) return result;
    const ExportContext context{.readStoppedEarly = false, .yieldToWindow = {}};
    result.exported = sink.Finish(archive.Path(), context);
    result.outcome = result.exported.written ? ArchiveExportResult::Outcome::Written
                                             : ArchiveExportResult::Outcome::NotWritten;
    return result;
}

ArchiveExportResult ReadArchiveFrames(ArchiveFile& archive, const ArchiveRange& range, FrameBuffer& buffer,
                                      const TakeStoredFrame& take, const ArchiveExportHooks& hooks)
{
    return WalkArchive(archive, range, hooks, [&](const ArchiveReader& reader) {
        PlaceStoredFrame(reader.Frame(), buffer);
        return take(buffer, reader.FirstReceivedMs());
    });
}

ArchiveExportResult ExportArchive(ArchiveFile& archive, const ArchiveRange& range, RecordSink& sink,
                                  const ArchiveExportHooks& hooks)
{
    const auto buffer = std::make_unique<FrameBuffer>();
    return ExportArchive(archive, range, sink, *buffer, hooks);
}

}  // namespace qav1
