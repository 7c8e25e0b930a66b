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
// be opened, decoded or followed again as any capture. The file is emptied when it opens.
class CaptureRecording {
public:
    CaptureRecording();
    ~CaptureRecording();
    CaptureRecording(const CaptureRecording&) = delete;
    CaptureRecording& operator=(const CaptureRecording&) = delete;

    // Opens the file the user named; false, with the reason in Failure(), when it may
    // not or cannot be written.
    bool Open(const std::string& path);

    // Writes the bytes; false once a write has failed (no further bytes are written).
    bool Write(std::span<const std::uint8_t> bytes);

    // Makes the recording durable and closes it; false, with the reason, when that fails
    // or a write failed before.
    bool Close();

    bool Failed() const { return failed_; }
    const std::string& Failure() const { return failure_; }
    const std::string& Path() const { return path_; }
    std::uint64_t BytesWritten() const { return written_; }

private:
    std::unique_ptr<PendingSave> save_;
    std::string path_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace qav1
