#include "network_receptions.h"

#include "archive_sql.h"
#include "beacon_store.h"
#include "content_digest.h"
#include "raw_frame_decoder.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <type_traits>

namespace qav1 {

namespace {

std::int64_t NowMs() { return static_cast<std::int64_t>(std::time(nullptr)) * 1000; }

// Runs work inside a write transaction, committed when it returns and rolled back when it
// throws.
template <typename Work>
auto InWriteTransaction(ArchiveFile& archive, Work work)
{
    ArchiveTransaction transaction(archive, ArchiveTransaction::Kind::Write);
    if constexpr (std::is_void_v<decltype(work())>) {
        work();
        transaction.Commit();
    } else {
        auto result = work();
        transaction.Commit();
        return result;
    }
}

void BindOptionalInt(DbStatement& statement, int parameter, std::optional<std::int64_t> value)
{
    if (value) {
        statement.BindInt(parameter, *value);
    } else {
        statement.BindNull(parameter);
    }
}

// The record of the frame, if the archive has it.
std::optional<std::int64_t> RecordOf(DbStatement& findFrame, BeaconFrame frame)
{
    findFrame.BindInt(1, FrameDigest(frame));
    std::optional<std::int64_t> found;
    while (!found && findFrame.Step()) {
        if (std::ranges::equal(findFrame.Blob(1), frame)) found = findFrame.Int(0);
    }
    findFrame.Reset();
    return found;
}

// The page pulled before that carried this reception already, if one did.
std::optional<std::int64_t> PulledBefore(DbStatement& pulledBefore, std::int64_t record, const HeardFrame& heard)
{
    pulledBefore.BindInt(1, record);
    pulledBefore.BindOptionalText(2, heard.station);
    BindOptionalInt(pulledBefore, 3, StoredTime(heard.receivedMs));
    pulledBefore.BindText(4, SourceKindName(SourceKind::SatnogsDbPage));
    std::optional<std::int64_t> page;
    if (pulledBefore.Step()) page = pulledBefore.Int(0);
    pulledBefore.Reset();
    return page;
}

}  // namespace

PulledPages::PulledPages(ArchiveFile& archive, std::string dbUrl, std::int64_t noradId)
    : archive_(archive), dbUrl_(std::move(dbUrl)), noradId_(noradId)
{
}

PulledPages::~PulledPages() = default;

PageCounts PulledPages::Store(const PulledPage& page)
{
    return InWriteTransaction(archive_, [&] {
        PageCounts counts;
        DbConnection& db = archive_.Db();
        const SourceIdentity source{.sha256 = BytesSha256(page.body),
                                    .kind = SourceKind::SatnogsDbPage,
                                    .name = page.pageUrl,
                                    .path = page.pageUrl};
        // One store for the page; each frame names its own station.
        BeaconStore store(db, source, std::nullopt);
        DbStatement noteIds = db.Prepare(sql::kNoteSatnogsReception);
        DbStatement findFrame = db.Prepare(sql::kFindFrame);
        DbStatement pulledBefore = db.Prepare(sql::kPulledBefore);
        RawFrameDecoder decoder;
        for (const HeardFrame& heard : page.frames) {
            const TelemetryRecord* record = decoder.Decode(heard.frame);
            if (record == nullptr) continue;
            // Another page's reception, which a page of this pull carries again (the pages
            // of two pulls overlap, and a page's content is its own): not a new one.
            if (const auto known = RecordOf(findFrame, decoder.Frame())) {
                if (const auto page = PulledBefore(pulledBefore, *known, heard)) {
                    carryingPages_.insert(*page);
                    ++counts.beacons;
                    continue;
                }
            }
            const BeaconAdded added = store.Add(decoder.Frame(), *record, heard.receivedMs, heard.station);
            ++counts.beacons;
            if (added.newRecord) ++counts.newBeacons;
            if (!added.reception) continue;
            ++counts.newReceptions;
            if (heard.stationId || heard.observationId) {
                noteIds.BindInt(1, *added.reception);
                BindOptionalInt(noteIds, 2, heard.stationId);
                BindOptionalInt(noteIds, 3, heard.observationId);
                noteIds.Run();
            }
        }
        sources_.push_back(store.SourceId());
        pageUrls_.push_back(page.pageUrl);
        return counts;
    });
}

void PulledPages::Finish()
{
    InWriteTransaction(archive_, [&] {
        DbStatement note = archive_.Db().Prepare(sql::kNotePulledPage);
        const std::int64_t now = NowMs();
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            note.BindInt(1, sources_[i]);
            note.BindText(2, dbUrl_);
            note.BindInt(3, noradId_);
            note.BindText(4, pageUrls_[i]);
            note.BindInt(5, now);
            note.Run();
        }
        // The pages of earlier pulls (a cut-off one's, say) that carried what this one
        // listed: they are within a whole pull now, and say where the next one goes on.
        DbStatement carrying = archive_.Db().Prepare(sql::kNoteCarryingPage);
        for (const std::int64_t page : carryingPages_) {
            carrying.BindInt(1, page);
            carrying.BindText(2, dbUrl_);
            carrying.BindInt(3, noradId_);
            carrying.BindInt(4, now);
            carrying.Run();
        }
    });
}

std::optional<std::uint64_t> PullResumePoint(ArchiveFile& archive, const std::string& dbUrl, std::int64_t noradId)
{
    // A write transaction: an archive of an older schema is brought up to date first.
    return InWriteTransaction(archive, [&]() -> std::optional<std::uint64_t> {
        DbStatement latest = archive.Db().Prepare(sql::kLatestPulledReception);
        latest.BindText(1, dbUrl);
        latest.BindInt(2, noradId);
        if (!latest.Step() || latest.IsNull(0)) return std::nullopt;
        return static_cast<std::uint64_t>(latest.Int(0));
    });
}

UnsharedReceptions FindUnsharedReceptions(ArchiveFile& archive, ArchiveFile::Use use, const std::string& station,
                                          const std::string& endpoint)
{
    const auto find = [&] {
        UnsharedReceptions found;
        DbStatement unshared = archive.Db().Prepare(sql::kUnsharedReceptions);
        unshared.BindText(1, station);
        unshared.BindText(2, endpoint);
        while (unshared.Step()) {
            const std::span<const std::uint8_t> frame = unshared.Blob(1);
            found.timed.push_back(UnsharedReception{
                .reception = unshared.Int(0),
                // Without the KISS type byte: the frame from its first address byte on.
                .frame = std::vector<std::uint8_t>(frame.begin() + (frame.empty() ? 0 : 1), frame.end()),
                .receivedMs = static_cast<std::uint64_t>(unshared.Int(2))});
        }
        DbStatement withoutTime = archive.Db().Prepare(sql::kUnsharedWithoutTime);
        withoutTime.BindText(1, station);
        if (withoutTime.Step()) found.withoutTime = static_cast<std::uint64_t>(withoutTime.Int(0));
        return found;
    };
    if (use == ArchiveFile::Use::Write) return InWriteTransaction(archive, find);
    const ArchiveTransaction transaction(archive, ArchiveTransaction::Kind::Read);
    return find();
}

void NoteShared(ArchiveFile& archive, std::int64_t reception, const std::string& endpoint)
{
    InWriteTransaction(archive, [&] {
        DbStatement note = archive.Db().Prepare(sql::kNoteShare);
        note.BindInt(1, reception);
        note.BindText(2, endpoint);
        note.BindInt(3, NowMs());
        note.Run();
    });
}

}  // namespace qav1
