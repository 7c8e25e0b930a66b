#pragma once

#include "safe_save.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace qav1 {

// The recording of a live link (qav1-decode --record FILE): every byte as it is received,
// written at once, before it is decoded, through the safe-save path growing in place, so
// that the file holds what came so far however the decoding and the export fare, and can
// be opened, decoded or followed again as any capture. The recording is a file the
// program makes: a file with content that stands at the name is refused and left as it
// is, unless the recording continues it (appends), and then only a capture: an empty
// file or one that begins with a FEND, as every KISS capture and recording does. The file
// is locked while it is recorded into, so that a second recorder is refused.
class CaptureRecording {
public:
    enum class Start { NewFile, Continue };

    CaptureRecording();
    ~CaptureRecording();
    CaptureRecording(const CaptureRecording&) = delete;
    CaptureRecording& operator=(const CaptureRecording&) = delete;

    // Opens the file the user named; false, with the reason in Failure(), when it may
    // not or cannot be written.
    bool Open(const std::string& path, Start start = Start::NewFile);

    // Writes the bytes; false once a write has failed (no further bytes are written).
    bool Write(std::span<const std::uint8_t> bytes);

    // Makes the recording durable and closes it; false, with the reason, when that fails
    // or a write failed before.
    bool Close();

    // Gives up a recording that has not begun: a file it made and wrote nothing to is
    // removed again, a file it continues is left as it was.
    void Drop();

    bool Failed() const { return failed_; }
    const std::string& Failure() const { return failure_; }
    const std::string& Path() const { return path_; }
    // The bytes that went into the file, a write that failed part way included.
    std::uint64_t BytesWritten() const { return written_; }

private:
    std::unique_ptr<PendingSave> save_;
    std::string path_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace qav1
