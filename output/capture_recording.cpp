/*
 * Records a live link into one file through PendingSave. Open must succeed before Write, which
 * appends straight to the save's device. The first failed write sets failed_ and failure_ and
 * blocks every later write. Close commits the save, while Drop discards it instead.
 */
#include "capture_recording.h"

namespace qav1 {

namespace {

// Every KISS capture, and so every recording, begins with a FEND.
const std::string kFend = "\xC0";

}  // namespace

CaptureRecording::CaptureRecording() = default;

CaptureRecording::~CaptureRecording() = default;

bool CaptureRecording::Open(const std::string& path, Start start)
{
    path_ = path;
    SaveRequest request;
    request.path = path;
    request.what = "recording";
    request.growInPlace = true;
    // Continue lets an existing capture be appended to; otherwise a file that already stands at
    // the path is refused.
    request.existing = start == Start::Continue ? SaveRequest::Existing::Appended : SaveRequest::Existing::Refused;
    // The FEND is the first line that marks an existing file as a capture this recording may
    // continue.
    request.ownFirstLines = {kFend};
    SaveOutcome notOpened;
    save_ = PendingSave::Open(request, notOpened);
    if (!save_) {
        failed_ = true;
        failure_ = notOpened.reason;
    }
    return !failed_;
}

bool CaptureRecording::Write(std::span<const std::uint8_t> bytes)
{
    if (failed_ || !save_) return false;
    QIODevice& device = save_->Device();
    const auto size = static_cast<qint64>(bytes.size());
    const char* data = static_cast<const char*>(static_cast<const void*>(bytes.data()));
    const bool wrote = device.write(data, size) == size;
    // Taken even when the write fails, so a partly written piece is counted.
    written_ = save_->BytesWritten();
    if (!wrote) {
        failed_ = true;
        failure_ = device.errorString().toStdString();
    }
    return wrote;
}

bool CaptureRecording::Close()
{
    if (!save_) return false;
    const SaveOutcome closed = save_->Commit();
    // The save is committed even after a failed write; the earlier failure's reason is then kept
    // over the commit's.
    save_.reset();
    if (failed_) return false;
    if (!closed.Saved()) {
        failed_ = true;
        failure_ = closed.reason;
    }
    return !failed_;
}

void CaptureRecording::Drop()
{
    if (save_) save_->Discard();
    save_.reset();
}

}  // namespace qav1
