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

// AwaitingBytes happens only while the reader follows a growing capture: the file has no
// byte left for now, and a frame or a skip still open there is held until more arrive.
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
    bool ByteAvailable() { return next_ != limit_ || Refill(); }
    StepOutcome ReadFrame(std::int64_t count);
    // True when the FEND that ends the skip was consumed.
    bool SkipThroughFend();
    StepOutcome Hold(Phase phase, std::int64_t count);
    void Restart();
    void Detach();

    FrameBuffer& buffer_;
    int fd_ = -1;
    bool waitsForBytes_ = false;  // a pipe, terminal or socket: bytes come when they come
    KeepReading keepReading_;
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
    std::optional<IoError> readError_;
};

}  // namespace qav1
