#include "capture_reader.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qav1 {
namespace {

constexpr std::uint8_t kFend = 0xC0;
constexpr std::uint8_t kFesc = 0xDB;
constexpr std::uint8_t kTfend = 0xDC;
constexpr std::uint8_t kTfesc = 0xDD;

// Large enough that reading costs little per byte, small enough to stay in cache.
constexpr std::size_t kBlockBytes = 256 * 1024;

// How long one wait for bytes of a pipe lasts before the reader asks whether to go on.
constexpr int kWaitMilliseconds = 5;

IoError ErrorOf(int number)
{
    return IoError{number, std::strerror(number)};
}

// Bytes of a word that equal the byte repeated in pattern get their top bit set in the
// result. Only the lowest flagged byte is reliable, which is all FirstSpecial needs.
constexpr std::uint64_t MatchingBytes(std::uint64_t word, std::uint64_t pattern)
{
    constexpr std::uint64_t kLow = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const std::uint64_t x = word ^ pattern;
    return (x - kLow) & ~x & kHigh;
}

// The first FEND or FESC in [from, to), or to. With the escape flag clear these are the
// only bytes inside a frame that are not stored as they stand.
const std::uint8_t* FirstSpecial(const std::uint8_t* from, const std::uint8_t* to)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kFends = 0xC0C0C0C0C0C0C0C0ULL;
        constexpr std::uint64_t kFescs = 0xDBDBDBDBDBDBDBDBULL;
        while (to - from >= 8) {
            std::uint64_t word;
            std::memcpy(&word, from, sizeof word);
            const std::uint64_t found = MatchingBytes(word, kFends) | MatchingBytes(word, kFescs);
            if (found != 0) return from + std::countr_zero(found) / 8;
            from += 8;
        }
    }
    while (from != to && *from != kFend && *from != kFesc) ++from;
    return from;
}

}  // namespace

CaptureReader::CaptureReader(FrameBuffer& buffer) : buffer_(buffer) {}

CaptureReader::~CaptureReader() { Detach(); }

void CaptureReader::Restart()
{
    Detach();
    consumedBeforeBlock_ = 0;
    waitsForBytes_ = false;
    stream_ = false;
    streamEnded_ = false;
    streamBytesThisLook_ = 0;
    escape_ = false;
    atEnd_ = false;
    stopped_ = false;
    readError_.reset();
    phase_ = Phase::BetweenSteps;
    heldCount_ = 0;
    judged_ = false;
    following_ = false;
    endsAtLull_ = false;
    blocksAfterLull_ = 0;
}

std::optional<IoError> CaptureReader::OpenCapture(const std::string& path)
{
    Restart();

    // A folder opens for reading on some platforms and only fails on the first read.
    std::error_code folderCheck;
    if (std::filesystem::is_directory(path, folderCheck)) {
        atEnd_ = true;
        return ErrorOf(EISDIR);
    }
    // Without O_NONBLOCK the open of a pipe waits for a writer, for ever if none comes.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        atEnd_ = true;
        return ErrorOf(errno != 0 ? errno : ENOENT);
    }
    struct stat opened {};
    waitsForBytes_ = ::fstat(fd_, &opened) == 0 && !S_ISREG(opened.st_mode) && !S_ISBLK(opened.st_mode);
    if (!waitsForBytes_) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    // A small capture gets a small block: runs in a row (tests, fuzzing) then cost little.
    std::error_code sizeCheck;
    const auto size = std::filesystem::file_size(path, sizeCheck);
    const std::size_t blockBytes =
        sizeCheck ? kBlockBytes : static_cast<std::size_t>(std::clamp<std::uintmax_t>(size + 1, 4096, kBlockBytes));
    if (block_.size() != blockBytes) block_.assign(blockBytes, 0);
    return std::nullopt;
}

void CaptureReader::OpenBytes(std::span<const std::uint8_t> bytes)
{
    Restart();
    blockStart_ = next_ = bytes.data();
    limit_ = bytes.data() + bytes.size();
}

void CaptureReader::OpenStream(int descriptor)
{
    Restart();
    fd_ = descriptor;
    stream_ = true;
    if (fd_ < 0) {
        atEnd_ = true;
        return;
    }
    // The reader never waits for a stream: the caller waits between its looks.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    if (block_.size() != kBlockBytes) block_.assign(kBlockBytes, 0);
}

std::vector<std::uint8_t> CaptureReader::BytesToStartAfresh(std::int64_t countToAvoid) const
{
    std::vector<std::uint8_t> bytes;
    bool escape = escape_;
    switch (phase_) {
    case Phase::BetweenSteps:
        break;
    case Phase::InSkip:
        bytes.push_back(kFend);  // ends the skip and opens nothing
        break;
    case Phase::InFrame: {
        std::int64_t count = heldCount_;
        if (escape) {
            // Escaped, a TFEND takes back the slot it counts: the count stays.
            bytes.push_back(kTfend);
            escape = false;
        }
        if (count + 1 == countToAvoid) {
            bytes.push_back(0);
            ++count;
        }
        bytes.push_back(kFend);
        break;
    }
    }
    if (escape) {
        // Only a TFEND or TFESC read inside a frame clears the flag: an empty frame of
        // its own, whose stores land in slot 0 (dropped) and slot 1.
        bytes.insert(bytes.end(), {kFend, kTfend, kFend});
    }
    return bytes;
}

void CaptureReader::CloseCapture()
{
    Detach();
}

void CaptureReader::Detach()
{
    consumedBeforeBlock_ = BytesConsumed();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    blockStart_ = next_ = limit_ = nullptr;
}

std::uint64_t CaptureReader::BytesConsumed() const
{
    return consumedBeforeBlock_ + static_cast<std::uint64_t>(next_ - blockStart_);
}

bool CaptureReader::WaitForBytes()
{
    for (;;) {
        pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
        // Bytes, the writer's end or an error all end the wait; the read tells which.
        if (::poll(&ready, 1, kWaitMilliseconds) > 0) return true;
        if (keepReading_ && !keepReading_()) return false;
    }
}

bool CaptureReader::Refill()
{
    consumedBeforeBlock_ = BytesConsumed();
    blockStart_ = next_ = limit_;
    // A long step asks whether to go on before every block after its first.
    if (fd_ >= 0 && !atEnd_ && blocksThisStep_++ > 0 && keepReading_ && !keepReading_()) {
        stopped_ = true;
    } else if (stream_) {
        return RefillFromStream();
    } else if (fd_ >= 0 && !atEnd_) {
        for (;;) {
            if (waitsForBytes_ && (following_ || endsAtLull_)) {
                pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
                const bool holdsBytes = ::poll(&ready, 1, 0) > 0;
                if (following_ && !holdsBytes) {
                    blockStart_ = next_ = limit_ = block_.data();
                    return false;  // the end of the bytes so far
                }
                if (!following_ && (!holdsBytes || blocksAfterLull_++ > 0)) break;
            } else if (waitsForBytes_ && !WaitForBytes()) {
                stopped_ = true;
                break;
            }
            const ssize_t got = ::read(fd_, block_.data(), block_.size());
            if (got > 0) {
                if (!Received(static_cast<std::size_t>(got))) break;
                blockStart_ = next_ = block_.data();
                limit_ = next_ + got;
                return true;
            }
            if (got == 0) {
                blockStart_ = next_ = limit_ = block_.data();
                // The writer may append more: the end is only the end of the bytes so far.
                if (following_) return false;
                break;
            }
            if (errno == EINTR || errno == EAGAIN) continue;
            readError_ = ErrorOf(errno);
            break;
        }
        blockStart_ = next_ = limit_ = block_.data();
    }
    atEnd_ = true;
    return false;
}

bool CaptureReader::Received(std::size_t bytes)
{
    if (!bytesReceived_ || bytesReceived_(std::span<const std::uint8_t>(block_.data(), bytes))) {
        return true;
    }
    stopped_ = true;
    return false;
}

bool CaptureReader::RefillFromStream()
{
    // A stream that never pauses is held now and then all the same, and not following,
    // its end comes all the same.
    if (fd_ >= 0 && !atEnd_ && !streamEnded_ && streamBytesThisLook_ < kStreamBytesPerLook) {
        for (;;) {
            const ssize_t got = ::read(fd_, block_.data(), block_.size());
            if (got > 0) {
                lastReadMs_ = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              std::chrono::system_clock::now().time_since_epoch())
                                                              .count());
                if (!Received(static_cast<std::size_t>(got))) {
                    atEnd_ = true;
                    return false;
                }
                streamBytesThisLook_ += static_cast<std::uint64_t>(got);
                blockStart_ = next_ = block_.data();
                limit_ = next_ + got;
                return true;
            }
            if (got == 0) {
                streamEnded_ = true;  // the peer closed the stream
            } else if (errno == EINTR) {
                continue;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                readError_ = ErrorOf(errno);
                streamEnded_ = true;
            }
            break;
        }
    }
    blockStart_ = next_ = limit_ = block_.data();
    // Following, the step is held where it stands, at the stream's end too, until
    // following stops; then the bytes read so far are all there is.
    if (following_ && !atEnd_) return false;
    atEnd_ = true;
    return false;
}

StepOutcome CaptureReader::Hold(Phase phase, std::int64_t count)
{
    streamBytesThisLook_ = 0;
    phase_ = phase;
    heldCount_ = count;
    return StepOutcome{StepKind::AwaitingBytes, 0, false};
}

StepOutcome CaptureReader::Judged(Phase phase, std::int64_t count, StepOutcome outcome)
{
    judged_ = true;
    judgedPhase_ = phase;
    judgedCount_ = count;
    phase_ = Phase::BetweenSteps;
    return outcome;
}

bool CaptureReader::ResumeFollowing()
{
    if (fd_ < 0 || !judged_ || stopped_ || readError_) return false;
    judged_ = false;
    atEnd_ = false;
    following_ = true;
    phase_ = judgedPhase_;
    heldCount_ = judgedCount_;
    return true;
}

StepOutcome CaptureReader::ReadStep()
{
    blocksThisStep_ = 0;
    const StepOutcome skipped{StepKind::BytesSkipped, 0, false};
    switch (phase_) {
    case Phase::InFrame:
        return ReadFrame(heldCount_);
    case Phase::InSkip:
        if (!SkipThroughFend()) return atEnd_ ? Judged(Phase::InSkip, 0, skipped) : Hold(Phase::InSkip, 0);
        phase_ = Phase::BetweenSteps;
        return skipped;
    case Phase::BetweenSteps:
        break;
    }
    if (atEnd_) return StepOutcome{StepKind::EndReached, 0, false};
    if (!ByteAvailable()) {
        return atEnd_ ? Judged(Phase::BetweenSteps, 0, StepOutcome{StepKind::EndReached, 0, false})
                      : Hold(Phase::BetweenSteps, 0);
    }
    const std::uint8_t first = *next_++;
    if (first == kFend) return ReadFrame(0);
    if (SkipThroughFend()) return skipped;
    return atEnd_ ? Judged(Phase::InSkip, 0, skipped) : Hold(Phase::InSkip, 0);
}

bool CaptureReader::SkipThroughFend()
{
    while (ByteAvailable()) {
        const auto* fend = static_cast<const std::uint8_t*>(
            std::memchr(next_, kFend, static_cast<std::size_t>(limit_ - next_)));
        if (fend != nullptr) {
            next_ = fend + 1;
            return true;
        }
        next_ = limit_;
    }
    return false;
}

// count: the slots the frame has used so far, 0 for a frame just opened; wide enough
// never to wrap.
StepOutcome CaptureReader::ReadFrame(std::int64_t count)
{
    std::uint8_t* const slots = buffer_.Slots();
    for (;;) {
        if (!ByteAvailable()) {
            if (!atEnd_) return Hold(Phase::InFrame, count);
            return Judged(Phase::InFrame, count, StepOutcome{StepKind::FrameRead, count, false});
        }
        if (!escape_) {
            // A run of bytes stored as they stand, copied in one go; stores past the last
            // slot are dropped while the count goes on.
            const std::uint8_t* const stop = FirstSpecial(next_, limit_);
            const std::int64_t run = stop - next_;
            if (count < FrameBuffer::kLastSlot) {
                const std::int64_t stored = std::min<std::int64_t>(run, FrameBuffer::kLastSlot - count);
                std::memcpy(slots + count + 1, next_, static_cast<std::size_t>(stored));
            }
            count += run;
            next_ = stop;
            if (next_ == limit_) continue;
        }
        const std::uint8_t byte = *next_++;
        ++count;
        switch (byte) {
        case kFesc:
            // Nothing is stored: the slot counted for it keeps its content.
            escape_ = true;
            break;
        case kTfesc:
        case kTfend: {
            const std::uint8_t plain = byte == kTfesc ? kFesc : kFend;
            if (escape_) {
                --count;
                buffer_.Store(count, plain);
                escape_ = false;
            } else {
                buffer_.Store(count, byte);
            }
            break;
        }
        default:
            buffer_.Store(count, byte);
            if (byte == kFend) {
                phase_ = Phase::BetweenSteps;
                return StepOutcome{StepKind::FrameRead, count, true};
            }
            break;
        }
    }
}

}  // namespace qav1
