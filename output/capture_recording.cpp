#include "capture_recording.h"

namespace qav1 {

CaptureRecording::CaptureRecording() = default;

CaptureRecording::~CaptureRecording() = default;

bool CaptureRecording::Open(const std::string& path)
{
    path_ = path;
    SaveRequest request;
    request.path = path;
    request.what = "recording";
    request.growInPlace = true;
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
    if (device.write(data, size) != size) {
        failed_ = true;
        failure_ = device.errorString().toStdString();
        return false;
    }
    written_ += bytes.size();
    return true;
}

bool CaptureRecording::Close()
{
    if (!save_) return false;
    const SaveOutcome closed = save_->Commit();
    save_.reset();
    if (failed_) return false;
    if (!closed.Saved()) {
        failed_ = true;
        failure_ = closed.reason;
    }
    return !failed_;
}

}  // namespace qav1
