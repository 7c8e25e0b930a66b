#pragma once

#include "frame_buffer.h"
#include "io_error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qav1 {

// AwaitingBytes happens only while the reader follows a growing capture or a live stream:
// there is no byte left for now, and a frame or a skip still open there is held until more
// arrive.
enum class StepKind { FrameRead, BytesSkipped, EndReached, AwaitingBytes };

struct StepOutcome {
    StepKind kind = StepKind::EndReached;
    std::int64_t byteCount = 0;  // FrameRead: slots the frame used, closing FEND included
    bool closed = false;         // FrameRead: the frame ended with a FEND read from the file
};

// Splits a capture into KISS frames, one frame (or one run of skipped bytes) per step,
// unescaping each frame into the shared FrameBuffer. Only a FEND read as the first byte
// of a step opens a frame; the escape flag carries from one frame into the next and is
// cleared only when a capture is opened. One reader serves one decode run.
//
// A reader that follows a capture still being written treats the end of the file as the
// end of the bytes written so far: the step stops there with AwaitingBytes and the next
// ReadStep goes on from the same byte, inside the same frame or skip, with the same count
// and escape flag, so the steps and frames are those of the finished file however the
// writer's appends split it. Only once following stops is the end of the file judged.
class CaptureReader {
public:
    explicit CaptureReader(FrameBuffer& buffer);

    ~CaptureReader();
    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    // Opens the capture file and clears the escape flag. A folder or a file that cannot
    // be opened fails with the platform's error number and description. The open never
    // waits: a pipe without a writer opens at once, and reading then waits for its bytes.
    std::optional<IoError> OpenCapture(const std::string& path);

    // Called inside a step that goes on for long: after every block read and while the
    // capture has no byte ready yet (a pipe whose writer is slow or not there). The
    // answer false stops reading: the step ends, the reader stands at its end and
    // Stopped() is true. A step reads the same bytes however often it is called.
    using KeepReading = std::function<bool()>;
    void SetKeepReading(KeepReading keepReading) { keepReading_ = std::move(keepReading); }
    bool Stopped() const { return stopped_; }

    // Reads a capture held in memory instead of a file (tests, fuzzing); the bytes must
    // outlive the reader's use of them. Clears the escape flag.
    void OpenBytes(std::span<const std::uint8_t> bytes);

    // Reads a live stream, such as a connected TCP socket, instead of a file; the reader
    // owns the descriptor from here on and closes it. Clears the escape flag. The reader
    // never waits for a stream: while following, a stream with no byte ready holds the
    // step as the end of a followed file does, and so does the stream's own end (the peer
    // closed it, or a read failed), which StreamEnded() then tells, so that the caller can
    // see how the stream stood when it ended before following stops and the end is judged.
    // Not following, the bytes ready now are the last ones. Following, a stream is held
    // after at most kStreamBytesPerLook bytes even when more are ready, so that a reading
    // of a stream that never pauses still comes to an end now and then.
    void OpenStream(int descriptor);
    static constexpr std::uint64_t kStreamBytesPerLook = 1024 * 1024;
    bool StreamEnded() const { return streamEnded_; }
    // The system clock (milliseconds since 1970, UTC) when the stream's latest block was
    // read: the arrival of every byte in it, a frame's closing FEND among them.
    std::uint64_t LastReadMs() const { return lastReadMs_; }
    // The stream's descriptor, to wait on for its next bytes; -1 for a file or bytes in memory.
    int StreamDescriptor() const { return stream_ ? fd_ : -1; }

    // Called with every block as soon as it is read, before any step uses its bytes (a
    // live stream's recording); the answer false stops reading as KeepReading's does.
    using BytesReceived = std::function<bool(std::span<const std::uint8_t>)>;
    void SetBytesReceived(BytesReceived bytesReceived) { bytesReceived_ = std::move(bytesReceived); }

    // The bytes that, read next, bring this reader to where a fresh reader starts: between
    // steps with the escape flag clear, the frame or skip in progress ended, the frame with
    // another count than countToAvoid (the beacon's), so never accepted. Empty when it
    // stands there already. Where a stream that ended inside a frame is followed by
    // another stream read afresh, a recording of both with these bytes between them reads
    // as the two streams did.
    std::vector<std::uint8_t> BytesToStartAfresh(std::int64_t countToAvoid) const;

    StepOutcome ReadStep();

    // Following on: the end of the file is only the end of the bytes written so far, and
    // a pipe, terminal or device is never waited for: what it holds is read, and more at
    // the next step. Following off again: the next end of the file is judged as the end
    // of the capture; a pipe, terminal or device then gives what it holds at once (one
    // block at most: a device never runs dry) and ends there.
    void SetFollowing(bool following)
    {
        endsAtLull_ = endsAtLull_ || (following_ && !following);
        following_ = following;
    }
    bool Following() const { return following_; }

    // True while a frame read up to the end of the bytes so far waits for its next byte.
    bool HoldsOpenFrame() const { return phase_ == Phase::InFrame; }

    // Following on again after the end of the file was judged: the frame or skip that the
    // judgement ended is held again, so that the next steps go on as if following had
    // never stopped. False when there is nothing to go on from: the capture is closed or
    // held in memory, a read failed or was stopped, or no end was judged.
    bool ResumeFollowing();

    // True once a read has found no byte left, or a read has failed (see ReadError).
    bool AtEnd() const { return atEnd_; }

    // Set when a read failed for another reason than the end of the file; the reader
    // then stands at its end.
    const std::optional<IoError>& ReadError() const { return readError_; }

    // Bytes consumed from the capture so far (for progress reports).
    std::uint64_t BytesConsumed() const;

    void CloseCapture();

    bool EscapeFlag() const { return escape_; }

private:
    // Where the reader stands between two calls of ReadStep: a step held at the end of
    // the bytes so far resumes in its frame or skip.
    enum class Phase { BetweenSteps, InFrame, InSkip };

    // Makes the next byte available, reading the next block when the one at hand is
    // used up; false when no byte is left, and then the reader is at its end unless it
    // follows the capture.
    bool Refill();
    // Waits until the capture has bytes or its end to give; false when told to stop.
    bool WaitForBytes();
    // Refill for a live stream; false when no byte is ready or the stream has ended.
    bool RefillFromStream();
    // Hands the block just read to BytesReceived; false (and stopped) when it says stop.
    bool Received(std::size_t bytes);
    bool ByteAvailable() { return next_ != limit_ || Refill(); }
    StepOutcome ReadFrame(std::int64_t count);
    // True when the FEND that ends the skip was consumed.
    bool SkipThroughFend();
    StepOutcome Hold(Phase phase, std::int64_t count);
    // The step that judged the end of the file, noting where it stood for ResumeFollowing.
    StepOutcome Judged(Phase phase, std::int64_t count, StepOutcome outcome);
    void Restart();
    void Detach();

    FrameBuffer& buffer_;
    int fd_ = -1;
    bool waitsForBytes_ = false;  // a pipe, terminal or socket: bytes come when they come
    bool stream_ = false;         // a live stream, read without waiting (OpenStream)
    bool streamEnded_ = false;    // the stream's peer closed it, or a read of it failed
    std::uint64_t streamBytesThisLook_ = 0;
    std::uint64_t lastReadMs_ = 0;
    KeepReading keepReading_;
    BytesReceived bytesReceived_;
    bool stopped_ = false;
    unsigned blocksThisStep_ = 0;  // blocks read since the step began
    std::vector<std::uint8_t> block_;        // read-ahead block of the file
    const std::uint8_t* blockStart_ = nullptr;  // first byte of the bytes at hand
    const std::uint8_t* next_ = nullptr;     // next unread byte
    const std::uint8_t* limit_ = nullptr;    // end of the bytes at hand
    std::uint64_t consumedBeforeBlock_ = 0;  // bytes of earlier blocks
    bool escape_ = false;
    bool atEnd_ = false;
    bool following_ = false;
    bool endsAtLull_ = false;       // following stopped: a waiting source is not waited for
    unsigned blocksAfterLull_ = 0;  // blocks read from it since
    Phase phase_ = Phase::BetweenSteps;
    std::int64_t heldCount_ = 0;  // count of the frame held at the end of the bytes so far
    bool judged_ = false;         // the end of the file was judged where these two say
    Phase judgedPhase_ = Phase::BetweenSteps;
    std::int64_t judgedCount_ = 0;
    std::optional<IoError> readError_;
};

}  // namespace qav1
