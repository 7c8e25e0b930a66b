#include "safe_save.h"

#include "descriptor_device.h"
#include "quoted_name.h"
#include "temporary_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

// Calls `call` again for as long as a signal interrupts it.
template <typename Call>
auto Retried(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now; the close's own error (a full disk on some file systems) is returned.
    // An interrupted close has closed the descriptor all the same and is not repeated.
    int Close()
    {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result == 0 || errno == EINTR ? 0 : errno;
    }
    void Reset(int fd = -1)
    {
        Close();
        fd_ = fd;
    }
    // Hands the descriptor on, open.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

SaveOutcome Refused(std::string reason) { return {SaveOutcome::Kind::Refused, std::move(reason), {}}; }
SaveOutcome Failed(std::string reason) { return {SaveOutcome::Kind::Failed, std::move(reason), {}}; }
SaveOutcome Saved() { return {SaveOutcome::Kind::Saved, {}, {}}; }

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What stands at a name that is neither absent nor a regular file, in plain words.
std::string KindOf(mode_t mode)
{
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a special file";
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the open regular file of `size` bytes is empty or begins with one of firstLines.
bool BeginsAsOurs(int fd, off_t size, const std::vector<std::string>& firstLines)
{
    if (size == 0) return true;
    std::size_t longest = 0;
    for (const std::string& line : firstLines) longest = std::max(longest, line.size());
    if (longest == 0) return false;
    std::string head(longest, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = Retried([&] { return ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got)); });
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    return std::ranges::any_of(firstLines, [&head](const std::string& line) {
        return !line.empty() && head.starts_with(line);
    });
}

// True when `name` in the folder is the regular file `seen` and, as it is now, empty or
// beginning with one of firstLines.
bool IsOurs(int folderFd, const std::string& name, const struct stat& seen, const std::vector<std::string>& firstLines)
{
    const Descriptor fd(Retried([&] { return ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    struct stat opened {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, seen)) return false;
    return BeginsAsOurs(fd.Get(), opened.st_size, firstLines);
}

constexpr const char* kAbandoned = "the program was closed before the file was complete";

// Holds back, on this thread, every signal a handler might take while a temporary file is
// created and entered in the list of temporaries, so that no signal falls between the two.
class SignalsHeldBack {
public:
    SignalsHeldBack()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeldBack() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

// Either a new file beside the target that is then put at the target's name (so the name
// holds either the old file or the whole new one), or a device or pipe written in place.
// The temporary is made, named and removed through a descriptor of the target's folder: a
// folder renamed meanwhile takes the temporary, and the export, with it.
struct PendingSave::Parts {
    std::string target;
    Descriptor folder;
    std::string name;       // the target's name in the folder
    std::string temporary;  // the temporary's name in the folder; empty: written in place
    // The regular file that stood at the name when it was checked: only that very file is
    // replaced, and at a derived name only while it is still the program's own.
    std::optional<struct stat> replaced;
    bool derivedName = false;
    bool onlyOwn = false;  // only the program's own earlier output is replaced
    std::vector<std::string> ownFirstLines;
    std::string what;
    std::string note;
    temporary_files::Slot slot = -1;
    Descriptor fd;
    std::unique_ptr<DescriptorDevice> device;
    bool created = false;  // grown in place, and made by this save where no file stood
    bool done = false;
};

PendingSave::PendingSave(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

PendingSave::~PendingSave() { Discard(); }

QIODevice& PendingSave::Device() { return *parts_->device; }

std::uint64_t PendingSave::BytesWritten() const { return parts_->device ? parts_->device->BytesWritten() : 0; }

void PendingSave::Discard()
{
    if (parts_->done) return;
    parts_->done = true;
    if (parts_->created && BytesWritten() == 0) {
        // The file this save made is removed while it is still that file, empty, and
        // locked: a second writer that opened it meanwhile is refused by the lock.
        struct stat made {};
        struct stat now {};
        if (::fstat(parts_->fd.Get(), &made) == 0 &&
            ::fstatat(parts_->folder.Get(), parts_->name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(made, now) && now.st_size == 0) {
            ::unlinkat(parts_->folder.Get(), parts_->name.c_str(), 0);
        }
    }
    parts_->fd.Close();
    if (!parts_->temporary.empty()) ::unlinkat(parts_->folder.Get(), parts_->temporary.c_str(), 0);
    temporary_files::Forget(parts_->slot);
}

namespace {

std::string AppearedWords(const std::string& name, const std::string& what)
{
    return "a file appeared at " + QuotedName(name) + " while the " + what + " was written; it is left as it is";
}

std::string ChangedWords(const std::string& name, const std::string& what)
{
    return "the file at " + QuotedName(name) + " was changed while the " + what +
           " was written; it is left as it is";
}

bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

// The regular file at `name` now is the one checked when the save began, and at a derived
// name still the program's own.
bool PendingSave::StillTheReplacedFile(const std::string& name) const
{
    const Parts& parts = *parts_;
    struct stat now {};
    if (::fstatat(parts.folder.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(now.st_mode) ||
        !SameFile(now, *parts.replaced)) {
        return false;
    }
    return !parts.onlyOwn || IsOurs(parts.folder.Get(), name, now, parts.ownFirstLines);
}

// Puts the finished temporary at the target's name without replacing anything but the
// file that was checked. Where the temporary must stay (it holds another file now), its
// name is forgotten so that nothing removes it.
SaveOutcome PendingSave::PutInPlace()
{
    Parts& parts = *parts_;
    const int folder = parts.folder.Get();
    const char* temporary = parts.temporary.c_str();
    const char* name = parts.name.c_str();
    if (parts.replaced) {
        // The two files swap names; the one now at the temporary's name must be the very
        // file that was checked, or they swap back.
        if (::renameat2(folder, temporary, folder, name, RENAME_EXCHANGE) == 0) {
            if (StillTheReplacedFile(parts.temporary)) return Saved();  // Discard removes the old file
            if (::renameat2(folder, temporary, folder, name, RENAME_EXCHANGE) != 0) {
                const int error = errno;
                parts.temporary.clear();  // it holds the other file now
                return Failed(ChangedWords(parts.name, parts.what) + ", but under the temporary name: " +
                              SystemWords(error));
            }
            return Refused(ChangedWords(parts.name, parts.what));
        }
        if (errno == ENOENT && ::faccessat(folder, temporary, F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
            // The earlier file is gone: the name is taken only if it is still free.
            parts.replaced.reset();
            return PutInPlace();
        }
        if (!Unsupported(errno)) return Failed(SystemWords(errno));
        // A file system that cannot swap: the name is looked at once more just before.
        if (!StillTheReplacedFile(parts.name)) return Refused(ChangedWords(parts.name, parts.what));
        if (::renameat(folder, temporary, folder, name) != 0) return Failed(SystemWords(errno));
        parts.temporary.clear();
        return Saved();
    }
    // Nothing stood at the name: the new file goes there only while nothing does.
    if (::renameat2(folder, temporary, folder, name, RENAME_NOREPLACE) == 0) {
        parts.temporary.clear();
        return Saved();
    }
    if (errno == EEXIST) return Refused(AppearedWords(parts.name, parts.what));
    if (!Unsupported(errno)) return Failed(SystemWords(errno));
    // A file system without it: a second name for the new file, which is made only where
    // no name stands, and then the temporary's name is removed.
    if (::linkat(folder, temporary, folder, name, 0) == 0) return Saved();  // Discard removes the temporary's name
    if (errno == EEXIST) return Refused(AppearedWords(parts.name, parts.what));
    if (errno != EPERM && !Unsupported(errno)) return Failed(SystemWords(errno));
    // Nor second names: the name is looked at once more just before.
    struct stat standing {};
    if (::fstatat(folder, name, &standing, AT_SYMLINK_NOFOLLOW) == 0) return Refused(AppearedWords(parts.name, parts.what));
    if (errno != ENOENT) return Failed(SystemWords(errno));
    if (::renameat(folder, temporary, folder, name) != 0) return Failed(SystemWords(errno));
    parts.temporary.clear();
    return Saved();
}

SaveOutcome PendingSave::Commit(bool keepExistingFile)
{
    Parts& parts = *parts_;
    if (parts.done) return Failed("the file was already completed");
    if (parts.temporary.empty()) {
        parts.done = true;
        // A regular file grown in place is made durable as a replaced one is; a device
        // or a pipe cannot be, and says so with EINVAL.
        if (Retried([&] { return ::fsync(parts.fd.Get()); }) != 0 && errno != EINVAL && errno != EROFS) {
            const int syncError = errno;
            parts.fd.Close();
            return Failed(SystemWords(syncError));
        }
        if (const int closeError = parts.fd.Close(); closeError != 0) return Failed(SystemWords(closeError));
        return Saved();
    }
    const auto discard = [this](SaveOutcome outcome) {
        Discard();
        return outcome;
    };
    struct stat standing {};
    if (keepExistingFile && ::fstatat(parts.folder.Get(), parts.name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
        standing.st_size > 0) {
        return discard(Refused("reading stopped early, so the file that stands there is kept"));
    }
    if (Retried([&] { return ::fsync(parts.fd.Get()); }) != 0) return discard(Failed(SystemWords(errno)));
    if (const int closeError = parts.fd.Close(); closeError != 0) return discard(Failed(SystemWords(closeError)));
    temporary_files::BeginPlacing(parts.slot);
    SaveOutcome placed = PutInPlace();
    // What is left under the temporary's name (the replaced file, or the new one not put
    // in place) is removed, and a signal that came meanwhile takes effect.
    Discard();
    if (placed.Saved()) placed.note = parts.note;
    return placed;
}

namespace {

// The path with "." and ".." taken away by its words alone: right for a path whose
// folders hold no links.
std::string Lexical(const std::string& path)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part = std::string_view(path).substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string lexical;
    for (const std::string_view part : parts) (lexical += '/') += part;
    return lexical;
}

// The descriptor of this process that a name such as /dev/stdout, /dev/fd/1 or
// /proc/self/fd/1 stands for, through any links on the way (relative ones too); none for
// any other name. Such a name means the descriptor itself: a file the shell opened for
// appending is appended to.
std::optional<int> DescriptorNamed(std::string name)
{
    if (!name.starts_with('/')) {
        std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
        if (!here) return std::nullopt;
        name = std::string(here.get()) + "/" + name;
    }
    const std::string self = "/proc/" + std::to_string(::getpid());
    // A folder that lists this process's descriptors.
    const auto listsDescriptors = [&self](std::string_view folder) {
        if (folder == "/proc/self/fd" || folder == "/dev/fd" || folder == "/proc/thread-self/fd" || folder == self + "/fd")
            return true;
        return folder.starts_with(self + "/task/") && folder.ends_with("/fd");
    };
    for (int links = 0; links < 40; ++links) {
        // The first link on the way, from the left; the folders before it hold none.
        std::size_t end = 0;
        bool replaced = false;
        while (!replaced && end != std::string::npos) {
            const std::size_t start = end + 1;
            end = name.find('/', start);
            const std::string prefix = name.substr(0, end);
            const std::string_view last = std::string_view(prefix).substr(start);
            if (last.empty() || last == ".") continue;
            const std::string_view folder = std::string_view(prefix).substr(0, start - 1);
            if (end == std::string::npos && listsDescriptors(Lexical(std::string(folder)))) {
                int fd = -1;
                const auto [at, error] = std::from_chars(last.data(), last.data() + last.size(), fd);
                if (error == std::errc{} && at == last.data() + last.size() && fd >= 0) return fd;
                return std::nullopt;
            }
            char target[PATH_MAX];
            const ssize_t length = ::readlink(prefix.c_str(), target, sizeof target);
            if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) continue;
            const std::string linked(target, static_cast<std::size_t>(length));
            const std::string rest = end == std::string::npos ? std::string() : name.substr(end);
            name = (linked.starts_with('/') ? linked : std::string(folder) + "/" + linked) + rest;
            replaced = true;
        }
        if (!replaced) return std::nullopt;
    }
    return std::nullopt;
}

// The new file keeps the owner, group and permissions of the one it replaces, as far as
// the system allows; what it could not keep, in plain words (empty when all was kept).
std::string KeepOwnerAndMode(int fd, const struct stat& replaced, const std::string& what)
{
    std::string note;
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_uid != replaced.st_uid || made.st_gid != replaced.st_gid) &&
        ::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        const int error = errno;
        // A user may still give the file a group of their own.
        const bool groupKept = made.st_gid == replaced.st_gid || ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0;
        const bool ownerKept = made.st_uid == replaced.st_uid;
        const char* lost = groupKept ? "owner" : ownerKept ? "group" : "owner and group";
        note = std::string("the ") + lost + " of the earlier " + what + " could not be kept: " + SystemWords(error);
    }
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    ::fchmod(fd, replaced.st_mode & 07777);
    return note;
}

}  // namespace

namespace {

std::string AlreadyThereWords(const std::string& shownName, const std::string& what)
{
    return shownName + " already exists and is left as it is: a " + what + " is written only as a new file";
}

std::string NotOursWords(const std::string& what)
{
    return "a file that is not an earlier " + what + " of this program stands there; it is left as it is";
}

// Locks the regular file just opened at `target` to grow in place, sees that the name
// still leads to it (unless it was reached through a link), and empties it or checks what
// it holds as the request says. Saved when the file may be written.
SaveOutcome TakeGrownFile(int fd, const std::string& target, const SaveRequest& request, const struct stat& opened,
                          bool throughALink, const std::string& shownName)
{
    using Existing = SaveRequest::Existing;
    // Only EWOULDBLOCK tells of another writer; a file system without locks is written
    // all the same.
    if (Retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0 && errno == EWOULDBLOCK) {
        return Refused(shownName + " is being written by another run of the program; it is left as it is");
    }
    struct stat now {};
    if (!throughALink && (::lstat(target.c_str(), &now) != 0 || !SameFile(now, opened))) {
        return Refused(ChangedWords(NameOf(target), request.what));
    }
    switch (request.existing) {
    case Existing::Emptied:
        if (Retried([&] { return ::ftruncate(fd, 0); }) != 0) return Failed(SystemWords(errno));
        break;
    case Existing::Refused:
        if (opened.st_size > 0) return Refused(AlreadyThereWords(shownName, request.what));
        break;
    case Existing::Appended:
        if (!BeginsAsOurs(fd, opened.st_size, request.ownFirstLines)) return Refused(NotOursWords(request.what));
        break;
    }
    return Saved();
}

}  // namespace

// The most bytes of the target's name kept in its temporary's name: with a dot before it
// and a dot, a number of up to six digits and ".part" after it, the temporary's name stays
// within the usual limit of 255 bytes.
constexpr std::size_t kTemporaryStemBytes = 240;

std::unique_ptr<PendingSave> PendingSave::Open(const SaveRequest& request, SaveOutcome& notOpened)
{
    const auto refuse = [&notOpened](SaveOutcome outcome) {
        notOpened = std::move(outcome);
        return nullptr;
    };
    if (request.path.empty()) return refuse(Failed(SystemWords(ENOENT)));
    struct stat capture {};
    struct stat followed {};
    if (!request.capturePath.empty() && ::stat(request.capturePath.c_str(), &capture) == 0 &&
        ::stat(request.path.c_str(), &followed) == 0 && SameFile(capture, followed)) {
        return refuse(Refused("the " + request.what + " would replace the " + request.captureWhat + " itself"));
    }

    auto parts = std::make_unique<Parts>();
    parts->target = request.path;
    parts->derivedName = request.derivedName;
    parts->onlyOwn = request.derivedName || request.replaceOnlyOwn;
    parts->ownFirstLines = request.ownFirstLines;
    parts->what = request.what;
    struct stat standing {};
    bool exists = ::lstat(parts->target.c_str(), &standing) == 0;
    if (!exists && errno != ENOENT) return refuse(Failed(SystemWords(errno)));

    if (!request.derivedName) {
        if (const std::optional<int> descriptor = DescriptorNamed(request.path)) {
            // Written where the descriptor stands, through a copy of it: never replaced.
            parts->fd.Reset(::fcntl(*descriptor, F_DUPFD_CLOEXEC, 0));
            if (parts->fd.Get() < 0) return refuse(Failed(SystemWords(errno)));
            parts->device = std::make_unique<DescriptorDevice>(parts->fd.Get(), false);
            return std::unique_ptr<PendingSave>(new PendingSave(std::move(parts)));
        }
    }

    bool inPlace = false;
    if (exists && S_ISLNK(standing.st_mode) && !request.derivedName) {
        // The user named a link: the file it leads to is meant.
        if (std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(parts->target.c_str(), nullptr), &std::free);
            resolved) {
            parts->target = resolved.get();
            exists = ::lstat(parts->target.c_str(), &standing) == 0;
        } else {
            inPlace = true;  // a dangling link: its target is created
        }
    }
    parts->name = NameOf(parts->target);
    const std::string shownName = QuotedName(parts->name.empty() ? parts->target : parts->name);
    if (exists && !S_ISREG(standing.st_mode) && !inPlace) {
        if (request.derivedName || S_ISDIR(standing.st_mode)) {
            // A folder named with a closing slash ("sub/") has no last name of its own.
            return refuse(Refused(shownName + " is " + KindOf(standing.st_mode) + "; the " + request.what +
                                  " is written only as a regular file"));
        }
        inPlace = true;
    }
    if (!inPlace && exists && parts->onlyOwn) {
        const Descriptor folder(::open(FolderOf(parts->target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!IsOurs(folder.Get(), parts->name, standing, request.ownFirstLines)) {
            return refuse(Refused("a file that is not an earlier " + request.what +
                                  " of this program stands there; it is left as it is"));
        }
    }
    if (!inPlace && exists && request.derivedName) {
        // As rm asks before it removes a write-protected file, a derived name does not
        // replace one.
        if ((standing.st_mode & 0222) == 0) return refuse(Refused(shownName + " is write-protected; it is left as it is"));
    }
    if (!inPlace && exists && request.keepExistingFile && standing.st_size > 0) {
        return refuse(Refused("reading stopped early, so the earlier " + request.what + " is kept"));
    }

    using Existing = SaveRequest::Existing;
    if (!inPlace && request.growInPlace && exists && request.existing != Existing::Emptied) {
        // Decided before anything is opened for writing, and checked again once it is.
        if (request.existing == Existing::Refused && standing.st_size > 0) {
            return refuse(Refused(AlreadyThereWords(shownName, request.what)));
        }
        if ((standing.st_mode & 0222) == 0) return refuse(Refused(shownName + " is write-protected; it is left as it is"));
        if (request.existing == Existing::Appended) {
            const Descriptor folder(::open(FolderOf(parts->target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!IsOurs(folder.Get(), parts->name, standing, request.ownFirstLines)) {
                return refuse(Refused(NotOursWords(request.what)));
            }
        }
    }

    if (inPlace || request.growInPlace) {
        // A device or a pipe is written where it stands, and so is a file that grows in
        // place. The open does not wait for a reader: a pipe that no process reads would
        // otherwise block the program for ever.
        const bool mustBeNew = !inPlace && !exists && request.existing != Existing::Emptied;
        // A file that is continued is read too: its beginning is checked once it is locked.
        const bool continued = !inPlace && request.growInPlace && request.existing == Existing::Appended;
        int flags = (continued ? O_RDWR | O_APPEND : O_WRONLY) | O_CREAT | O_NONBLOCK | O_CLOEXEC;
        if (!inPlace) flags |= O_NOFOLLOW;
        if (mustBeNew) flags |= O_EXCL;
        if (mustBeNew) {
            // Kept to remove the new file again should the save be dropped before a byte.
            const std::string folder = FolderOf(parts->target);
            parts->folder.Reset(Retried([&] { return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
            if (parts->folder.Get() < 0) return refuse(Failed(SystemWords(errno)));
        }
        parts->fd.Reset(Retried([&] { return ::open(parts->target.c_str(), flags, 0666); }));
        if (parts->fd.Get() < 0) {
            if (mustBeNew && errno == EEXIST) return refuse(Refused(AlreadyThereWords(shownName, request.what)));
            return refuse(Failed(errno == ENXIO ? "no process reads the pipe" : SystemWords(errno)));
        }
        parts->created = mustBeNew;
        ::fcntl(parts->fd.Get(), F_SETFL, ::fcntl(parts->fd.Get(), F_GETFL) & ~O_NONBLOCK);
        struct stat opened {};
        if (::fstat(parts->fd.Get(), &opened) != 0) return refuse(Failed(SystemWords(errno)));
        if (request.growInPlace && S_ISREG(opened.st_mode)) {
            SaveOutcome taken = TakeGrownFile(parts->fd.Get(), parts->target, request, opened, inPlace, shownName);
            if (!taken.Saved()) return refuse(std::move(taken));
        }
        parts->device = std::make_unique<DescriptorDevice>(parts->fd.Get(), false);
        return std::unique_ptr<PendingSave>(new PendingSave(std::move(parts)));
    }

    parts->folder.Reset(Retried([&] { return ::open(FolderOf(parts->target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (parts->folder.Get() < 0) return refuse(Failed(SystemWords(errno)));
    if (exists) parts->replaced = standing;
    // The temporary's name must fit where the target's name fits: a name of the most
    // bytes a folder allows leaves no room for the dot and the number, so long ones
    // are cut.
    const std::string stem = "." + parts->name.substr(0, kTemporaryStemBytes) + ".";
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && parts->fd.Get() < 0; ++attempt) {
        parts->temporary = stem + std::to_string(entropy() % 1000000U) + ".part";
        const SignalsHeldBack heldBack;
        parts->fd.Reset(Retried([&] {
            return ::openat(parts->folder.Get(), parts->temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        }));
        if (parts->fd.Get() >= 0) {
            parts->slot = temporary_files::Note(parts->folder.Get(), parts->temporary.c_str());
        } else if (errno != EEXIST) {
            parts->temporary.clear();
            return refuse(Failed(SystemWords(errno)));
        }
    }
    if (parts->fd.Get() < 0) {
        parts->temporary.clear();
        return refuse(Failed(SystemWords(EEXIST)));
    }
    if (exists) parts->note = KeepOwnerAndMode(parts->fd.Get(), standing, request.what);
    parts->device = std::make_unique<DescriptorDevice>(parts->fd.Get(), true);
    return std::unique_ptr<PendingSave>(new PendingSave(std::move(parts)));
}

int OpenOwnFileInPlace(const SaveRequest& request, SaveOutcome& notOpened)
{
    if (request.path.empty()) {
        notOpened = Failed(SystemWords(ENOENT));
        return -1;
    }
    const std::string shownName = QuotedName(NameOf(request.path).empty() ? request.path : NameOf(request.path));
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Made only where no name stands; an existing file is judged before it is used.
        Descriptor fd(Retried([&] {
            return ::open(request.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        }));
        if (fd.Get() >= 0) {
            return fd.Release();
        }
        if (errno != EEXIST) {
            notOpened = Failed(SystemWords(errno));
            return -1;
        }
        fd.Reset(Retried([&] { return ::open(request.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
        if (fd.Get() < 0 && errno == ENOENT) continue;  // removed meanwhile: made anew
        struct stat standing {};
        if (fd.Get() < 0) {
            if (errno == ELOOP && ::lstat(request.path.c_str(), &standing) == 0) {
                notOpened = Refused(shownName + " is " + KindOf(standing.st_mode) + "; the " + request.what +
                                    " is kept only in a regular file");
            } else {
                notOpened = Failed(SystemWords(errno));
            }
            return -1;
        }
        if (::fstat(fd.Get(), &standing) != 0) {
            notOpened = Failed(SystemWords(errno));
            return -1;
        }
        if (!S_ISREG(standing.st_mode)) {
            notOpened = Refused(shownName + " is " + KindOf(standing.st_mode) + "; the " + request.what +
                                " is kept only in a regular file");
            return -1;
        }
        const Descriptor folder(::open(FolderOf(request.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!IsOurs(folder.Get(), NameOf(request.path), standing, request.ownFirstLines)) {
            notOpened = Refused("a file that is not a " + request.what + " of this program stands there; it is left as it is");
            return -1;
        }
        ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
        return fd.Release();
    }
    notOpened = Failed(SystemWords(EEXIST));
    return -1;
}

SaveOutcome SaveFile(const SaveRequest& request, const ContentWriter& write)
{
    SaveOutcome notOpened;
    const std::unique_ptr<PendingSave> save = PendingSave::Open(request, notOpened);
    if (!save) return notOpened;
    std::string whyNot;
    switch (write(save->Device(), whyNot)) {
    case WriteEnd::Finished:
        return save->Commit(request.keepExistingFile);
    case WriteEnd::Abandoned:
        save->Discard();
        return {SaveOutcome::Kind::Abandoned, kAbandoned, {}};
    case WriteEnd::Failed:
        break;
    }
    save->Discard();
    return Failed(whyNot.empty() ? save->Device().errorString().toStdString() : whyNot);
}

}  // namespace qav1
