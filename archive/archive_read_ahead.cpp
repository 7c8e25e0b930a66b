#include "archive_read_ahead.h"

#include "archive_reader.h"
#include "archive_schema.h"
#include "archive_sql.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {
namespace {

// The archive's statements and failures, whatever its connection is.
using Statement = decltype(std::declval<ArchiveFile&>().Db().Prepare(std::string_view{}));
using DbFailure = DbError;

constexpr std::uint32_t kFirstStretchRecords = 256;
constexpr const char* kReaderCacheSize = "PRAGMA cache_size = -1024";

// The share of the file's pages that are in the page cache, from 0 to 1; 0 where it cannot
// be told.
double CachedShare(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat status {};
    const bool sized = ::fstat(fd, &status) == 0 && status.st_size > 0;
    void* map = sized ? ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_SHARED, fd, 0)
                      : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED) return 0;
    const auto size = static_cast<std::size_t>(status.st_size);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    double share = 0;
    if (::mincore(map, size, resident.data()) == 0) {
        const auto cached = std::ranges::count_if(resident, [](unsigned char r) { return (r & 1) != 0; });
        share = static_cast<double>(cached) / static_cast<double>(resident.size());
    }
    ::munmap(map, size);
    return share;
}

// One stretch of the archive order: its records' ids and first receptions, then their
// frames, fetched by whoever claims it.
struct Stretch {
    std::vector<std::int64_t> ids;
    std::vector<std::optional<std::uint64_t>> received;
    std::vector<std::uint8_t> frames;  // kBeaconFrameBytes a record, in the order
    std::vector<std::uint32_t> byId;   // the records' places in the stretch, by increasing id
    bool claimed = false;             // under the readers' lock
    std::atomic<bool> fetched{false};  // set under the readers' lock
    bool interrupted = false;
    std::optional<std::string> refusal;  // the archive is damaged or altered
    std::optional<std::string> failure;  // SQLite's words
};

// Reads the next stretch of the order; an empty one after the last record.
std::shared_ptr<Stretch> ReadOrder(Statement& order, std::uint32_t records)
{
    auto stretch = std::make_shared<Stretch>();
    while (stretch->ids.size() < records && order.Step()) {
        stretch->ids.push_back(order.Int(0));
        // Only times from 1970 on are stored; anything else is an altered archive's.
        stretch->received.push_back(order.IsNull(1) || order.Int(1) < 0
                                        ? std::nullopt
                                        : std::optional(static_cast<std::uint64_t>(order.Int(1))));
    }
    // Made here, on the taker's thread, whose memory the stretches after reuse.
    stretch->frames.resize(stretch->ids.size() * kBeaconFrameBytes);
    stretch->byId.resize(stretch->ids.size());
    std::iota(stretch->byId.begin(), stretch->byId.end(), 0U);
    return stretch;
}

// Fetches the stretch's frames by id, in increasing ids, so that a table laid out in the
// order of its ids is read from the front to the back.
void Fetch(Statement& frameById, Stretch& stretch, const std::function<bool()>& keepGoing)
{
    std::ranges::sort(stretch.byId, {}, [&stretch](std::uint32_t i) { return stretch.ids[i]; });
    std::uint32_t done = 0;
    try {
        for (const std::uint32_t i : stretch.byId) {
            if ((++done & 0xF) == 0 && keepGoing && !keepGoing()) {
                stretch.interrupted = true;
                return;
            }
            frameById.BindInt(1, stretch.ids[i]);
            const std::size_t size = frameById.Step() ? frameById.Blob(0).size() : 0;
            if (size != kBeaconFrameBytes) {
                stretch.refusal = "damaged or altered: record " + std::to_string(stretch.ids[i]) +
                                  " holds a frame of " + std::to_string(size) + " bytes, not " +
                                  std::to_string(kBeaconFrameBytes);
                frameById.Reset();
                return;
            }
            std::ranges::copy(frameById.Blob(0), stretch.frames.begin() + std::ptrdiff_t{i} * kBeaconFrameBytes);
            frameById.Reset();
        }
    } catch (const DbFailure& error) {
        stretch.failure = error.what();
    }
}

// The readers: threads, each with a connection of its own, that fetch the stretches handed
// to them. A stretch no reader has claimed yet is fetched by its taker, so the read goes on
// where no reader could be started or connected.
class Readers {
public:
    Readers(const std::string& path, unsigned count, std::function<bool()> keepGoing)
        : keepGoing_(std::move(keepGoing))
    {
        try {
            for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this, path] { Run(path); });
        } catch (const std::system_error&) {
            // Fewer readers, or none: the taker fetches the rest.
        }
    }

    ~Readers()
    {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    std::size_t Count() const { return threads_.size(); }

    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;

    void Hand(std::shared_ptr<Stretch> stretch)
    {
        {
            const std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(stretch));
        }
        changed_.notify_all();
    }

    // Waits until the stretch is fetched, fetching it here if no reader has claimed it.
    // False when keepGoing answered false meanwhile.
    bool Await(Stretch& stretch, Statement& frameById)
    {
        std::unique_lock lock(mutex_);
        if (!stretch.claimed) {
            stretch.claimed = true;
            std::erase_if(waiting_, [&stretch](const auto& s) { return s.get() == &stretch; });
            lock.unlock();
            Fetch(frameById, stretch, keepGoing_);
            lock.lock();
            stretch.fetched = true;
        }
        while (!stretch.fetched) {
            changed_.wait_for(lock, std::chrono::milliseconds(5));
            if (!stretch.fetched && keepGoing_ && !keepGoing_()) return false;
        }
        return !stretch.interrupted;
    }

private:
    void Run(const std::string& path)
    {
        // The archive's transaction holds its snapshot while these connections begin
        // theirs; frames are only ever added, never changed, so every id of the order
        // names the same frame in any snapshot at least as new.
        std::unique_ptr<ArchiveFile> archive;
        std::optional<Statement> frameById;
        try {
            auto opened = ArchiveFile::Open(path, ArchiveFile::Use::Read);
            auto* file = std::get_if<std::unique_ptr<ArchiveFile>>(&opened);
            if (file == nullptr) return;
            archive = std::move(*file);
            archive->SetKeepWaiting(keepGoing_);
            // Each page of frames is read once: a small cache holds the table's inner pages.
            if (!archive->OnServer()) archive->Db().Execute(kReaderCacheSize);
            archive->BeginRead();
            frameById.emplace(archive->Db().Prepare(sql::kFrameById));
        } catch (const std::exception&) {
            return;  // the taker fetches what this reader would have
        }
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
            if (ending_) break;
            const std::shared_ptr<Stretch> stretch = waiting_.front();
            waiting_.pop_front();
            stretch->claimed = true;
            lock.unlock();
            Fetch(*frameById, *stretch, keepGoing_);
            lock.lock();
            stretch->fetched = true;
            changed_.notify_all();
        }
        lock.unlock();
        frameById.reset();
        archive->Rollback();
    }

    std::function<bool()> keepGoing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Stretch>> waiting_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

ArchiveExportResult ReadArchiveFramesAhead(ArchiveFile& archive, FrameBuffer& buffer, const TakeStoredFrame& take,
                                           const ArchiveExportHooks& hooks, const ReadAheadPlan& plan)
{
    // With the file at hand, one walk of the order that takes each frame as it goes costs
    // the least.
    // A server reads ahead of its own: the walk's rows come as they are read.
    if (archive.OnServer() || CachedShare(archive.Path()) >= plan.mostlyCached)
        return ReadArchiveFrames(archive, ArchiveRange{}, buffer, take, hooks);
    ArchiveExportResult result;
    const std::uint32_t stretchRecords = std::max<std::uint32_t>(plan.stretchRecords, 1);
    const std::size_t ahead = std::max<unsigned>(plan.stretchesAhead, 1);
    try {
        archive.BeginRead();
        Statement order = archive.Db().Prepare(std::string(sql::kOrderColumns) + kArchiveOrder);
        Statement frameById = archive.Db().Prepare(sql::kFrameById);
        std::deque<std::shared_ptr<Stretch>> inFlight;
        bool orderRead = false;
        // Declared last: its readers end before anything they use.
        Readers readers(archive.Path(), plan.readers, hooks.keepGoing);
        // Without readers, the taker fetches each stretch itself just before taking it.
        const std::size_t wanted = readers.Count() == 0 ? 1 : ahead;
        // Small stretches first, so that the first records are soon taken.
        std::uint32_t nextRecords = std::min(kFirstStretchRecords, stretchRecords);
        const auto readOrder = [&] {
            std::shared_ptr<Stretch> next = ReadOrder(order, nextRecords);
            orderRead = next->ids.size() < nextRecords;
            nextRecords = std::min(2 * nextRecords, stretchRecords);
            if (next->ids.empty()) return;
            inFlight.push_back(next);
            readers.Hand(std::move(next));
        };
        while (true) {
            // The order a stretch at a time, so that the first is taken soon.
            if (!orderRead && (inFlight.empty() || (inFlight.size() < wanted && !inFlight.front()->fetched)))
                readOrder();
            if (inFlight.empty()) break;
            if (!inFlight.front()->fetched && !orderRead && inFlight.size() < wanted) continue;
            Stretch& stretch = *inFlight.front();
            if (!readers.Await(stretch, frameById)) {
                archive.Rollback();
                result.outcome = ArchiveExportResult::Outcome::Interrupted;
                return result;
            }
            if (stretch.refusal) throw ArchiveRefused(*stretch.refusal);
            if (stretch.failure) throw DbFailure(*stretch.failure);
            for (std::size_t i = 0; i < stretch.ids.size(); ++i) {
                PlaceStoredFrame(BeaconFrame(stretch.frames.data() + i * kBeaconFrameBytes, kBeaconFrameBytes), buffer);
                if (!take(buffer, stretch.received[i])) throw DbFailure("out of memory for another record");
                ++result.records;
                if ((result.records & 0xF) == 0 && hooks.keepGoing && !hooks.keepGoing()) {
                    archive.Rollback();
                    result.outcome = ArchiveExportResult::Outcome::Interrupted;
                    return result;
                }
            }
            inFlight.pop_front();
        }
        archive.Rollback();
    } catch (const ArchiveRefused& refused) {
        archive.Rollback();
        result.outcome = ArchiveExportResult::Outcome::ArchiveNotRead;
        result.exported.reason = refused.what();
    } catch (const DbFailure& error) {
        archive.Rollback();
        result.outcome = ArchiveExportResult::Outcome::ArchiveNotRead;
        result.exported.reason = error.what();
    } catch (const std::bad_alloc&) {
        archive.Rollback();
        result.outcome = ArchiveExportResult::Outcome::ArchiveNotRead;
        result.exported.reason = "out of memory for another record";
    }
    return result;
}

}  // namespace qav1
