#include "safe_save.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {
namespace {

std::string SystemWords(int number)
{
    return std::strerror(number);
}

// Writes straight to a file descriptor and keeps errno's words when a write fails: the
// toolkit's own files report some failures (a full disk on close) as "Unknown error".
class DescriptorDevice final : public QIODevice {
public:
    explicit DescriptorDevice(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* /*data*/, qint64 /*maxSize*/) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t wrote = ::write(fd_, data + done, static_cast<std::size_t>(size - done));
            if (wrote < 0) {
                if (errno == EINTR) continue;
                setErrorString(QString::fromLocal8Bit(SystemWords(errno)));
                return -1;
            }
            done += wrote;
        }
        // The disk starts on what was written while the rest is being made, so that the
        // final fsync has little left to wait for. Only a hint: where the descriptor is a
        // pipe or a device it fails, and nothing depends on it.
        ::sync_file_range(fd_, offset_, done, SYNC_FILE_RANGE_WRITE);
        offset_ += done;
        return done;
    }

private:
    int fd_;
    off_t offset_ = 0;
};

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now; the close's own error (a full disk on some file systems) is returned.
    int Close()
    {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }
    void Reset(int fd = -1)
    {
        Close();
        fd_ = fd;
    }

private:
    int fd_;
};

SaveOutcome Refused(std::string reason) { return {SaveOutcome::Kind::Refused, std::move(reason)}; }
SaveOutcome Failed(std::string reason) { return {SaveOutcome::Kind::Failed, std::move(reason)}; }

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

// True when the regular file at path is empty or begins with firstLine.
bool IsOurs(const std::string& path, const struct stat& seen, const std::string& firstLine)
{
    if (seen.st_size == 0) return true;
    if (firstLine.empty()) return false;
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0 || !SameFile(opened, seen)) return false;
    std::string head(firstLine.size(), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd.Get(), head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got == head.size() && head == firstLine;
}

constexpr const char* kAbandoned = "the program was closed before the file was complete";

SaveOutcome Saved() { return {SaveOutcome::Kind::Saved, {}}; }

}  // namespace

// Either a new file beside the target that is renamed onto it (so the name holds either the
// old file or the whole new one; rename() replaces whatever stands at the name itself, a
// link included, and never writes through it), or a device or pipe written in place.
struct PendingSave::Parts {
    std::string target;
    std::string temporary;  // empty: written in place
    Descriptor fd;
    std::unique_ptr<DescriptorDevice> device;
    bool done = false;
};

PendingSave::PendingSave(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

PendingSave::~PendingSave() { Discard(); }

QIODevice& PendingSave::Device() { return *parts_->device; }

void PendingSave::Discard()
{
    if (parts_->done) return;
    parts_->done = true;
    parts_->fd.Close();
    if (!parts_->temporary.empty()) ::unlink(parts_->temporary.c_str());
}

SaveOutcome PendingSave::Commit(bool keepExistingFile)
{
    Parts& parts = *parts_;
    if (parts.done) return Failed("the file was already completed");
    if (parts.temporary.empty()) {
        parts.done = true;
        // A regular file grown in place is made durable as a replaced one is; a device
        // or a pipe cannot be, and says so with EINVAL.
        if (::fsync(parts.fd.Get()) != 0 && errno != EINVAL && errno != EROFS) {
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
    if (keepExistingFile && ::lstat(parts.target.c_str(), &standing) == 0 && standing.st_size > 0)
        return discard(Refused("reading stopped early, so the file that stands there is kept"));
    if (::fsync(parts.fd.Get()) != 0) return discard(Failed(SystemWords(errno)));
    if (const int closeError = parts.fd.Close(); closeError != 0) return discard(Failed(SystemWords(closeError)));
    if (::rename(parts.temporary.c_str(), parts.target.c_str()) != 0) return discard(Failed(SystemWords(errno)));
    parts.done = true;
    return Saved();
}

namespace {

// The descriptor of this process that a name such as /dev/stdout, /dev/fd/1 or
// /proc/self/fd/1 stands for, through its links; none for any other name. Such a name
// means the descriptor itself: a file the shell opened for appending is appended to.
std::optional<int> DescriptorNamed(std::string name)
{
    for (int link = 0; link < 8; ++link) {
        for (const std::string_view folder : {std::string_view("/proc/self/fd/"), std::string_view("/dev/fd/")}) {
            if (!name.starts_with(folder)) continue;
            const std::string_view number = std::string_view(name).substr(folder.size());
            int fd = -1;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
            if (error == std::errc{} && end == number.data() + number.size() && fd >= 0) return fd;
            return std::nullopt;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(name.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target || target[0] != '/') return std::nullopt;
        name.assign(target, static_cast<std::size_t>(length));
    }
    return std::nullopt;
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
        return refuse(Refused("the " + request.what + " would replace the capture itself"));
    }

    auto parts = std::make_unique<Parts>();
    parts->target = request.path;
    struct stat standing {};
    bool exists = ::lstat(parts->target.c_str(), &standing) == 0;
    if (!exists && errno != ENOENT) return refuse(Failed(SystemWords(errno)));

    if (!request.derivedName) {
        if (const std::optional<int> descriptor = DescriptorNamed(request.path)) {
            // Written where the descriptor stands, through a copy of it: never replaced.
            parts->fd.Reset(::fcntl(*descriptor, F_DUPFD_CLOEXEC, 0));
            if (parts->fd.Get() < 0) return refuse(Failed(SystemWords(errno)));
            parts->device = std::make_unique<DescriptorDevice>(parts->fd.Get());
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
    if (exists && !S_ISREG(standing.st_mode) && !inPlace) {
        if (request.derivedName || S_ISDIR(standing.st_mode)) {
            // A folder named with a closing slash ("sub/") has no last name of its own.
            const std::string name = NameOf(parts->target).empty() ? parts->target : NameOf(parts->target);
            return refuse(Refused(name + " is " + KindOf(standing.st_mode) + "; the " + request.what +
                                  " is written only as a regular file"));
        }
        inPlace = true;
    }
    if (!inPlace && exists && request.derivedName && !IsOurs(parts->target, standing, request.ownFirstLine)) {
        return refuse(Refused("a file that is not an earlier " + request.what +
                              " of this program stands there; it is left as it is"));
    }
    if (!inPlace && exists && request.keepExistingFile && standing.st_size > 0) {
        return refuse(Refused("reading stopped early, so the earlier " + request.what + " is kept"));
    }

    if (inPlace || request.growInPlace) {
        // A device or a pipe is written where it stands, and so is a file that grows in
        // place, emptied first. The open does not wait for a reader: a pipe that no
        // process reads would otherwise block the program for ever.
        const int emptied = inPlace ? 0 : O_TRUNC | O_NOFOLLOW;
        parts->fd.Reset(::open(parts->target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | emptied, 0666));
        if (parts->fd.Get() < 0)
            return refuse(Failed(errno == ENXIO ? "no process reads the pipe" : SystemWords(errno)));
        ::fcntl(parts->fd.Get(), F_SETFL, ::fcntl(parts->fd.Get(), F_GETFL) & ~O_NONBLOCK);
    } else {
        // The temporary's name must fit where the target's name fits: a name of the most
        // bytes a folder allows leaves no room for the dot and the number, so long ones
        // are cut.
        const std::string stem = FolderOf(parts->target) + "/." + NameOf(parts->target).substr(0, kTemporaryStemBytes) + ".";
        std::random_device entropy;
        for (int attempt = 0; attempt < 100 && parts->fd.Get() < 0; ++attempt) {
            parts->temporary = stem + std::to_string(entropy() % 1000000U) + ".part";
            parts->fd.Reset(
                ::open(parts->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (parts->fd.Get() < 0 && errno != EEXIST) return refuse(Failed(SystemWords(errno)));
        }
        if (parts->fd.Get() < 0) return refuse(Failed(SystemWords(EEXIST)));
        // The new file keeps the permissions of the one it replaces.
        if (exists) ::fchmod(parts->fd.Get(), standing.st_mode & 07777);
    }
    parts->device = std::make_unique<DescriptorDevice>(parts->fd.Get());
    return std::unique_ptr<PendingSave>(new PendingSave(std::move(parts)));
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
        return {SaveOutcome::Kind::Abandoned, kAbandoned};
    case WriteEnd::Failed:
        break;
    }
    save->Discard();
    return Failed(whyNot.empty() ? save->Device().errorString().toStdString() : whyNot);
}

}  // namespace qav1
