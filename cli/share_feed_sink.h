#pragma once

#include "frame_buffer.h"
#include "record_sink.h"
#include "share_sender.h"

#include <span>

namespace qav1 {

// Passes everything on to the next sink and offers each decoded beacon, with its reception
// time, to the live share. The frame is in the buffer's slots 1..252, slot 1 the KISS type
// byte: what is shared runs from the first address byte, slot 2, on.
class ShareFeedSink final : public RecordSink {
public:
    ShareFeedSink(RecordSink& next, const FrameBuffer& buffer, ShareSender& sender)
        : next_(next), buffer_(buffer), sender_(sender)
    {
    }

    TelemetryRecord* NextRecord() override { return current_ = next_.NextRecord(); }
    void RecordDecoded() override
    {
        if (current_ != nullptr) {
            sender_.Offer(std::span(buffer_.Slots() + kFirstFrameSlot, kLastFrameSlot - kFirstFrameSlot + 1),
                          ReceptionTime(*current_));
        }
        next_.RecordDecoded();
    }
    ExportOutcome Finish(const std::string& capturePath, const ExportContext& context) override
    {
        return next_.Finish(capturePath, context);
    }
    void ReadTo(std::uint64_t bytesRead) override { next_.ReadTo(bytesRead); }

    static constexpr int kFirstFrameSlot = 2;
    static constexpr int kLastFrameSlot = 252;

private:
    RecordSink& next_;
    const FrameBuffer& buffer_;
    ShareSender& sender_;
    TelemetryRecord* current_ = nullptr;
};

}  // namespace qav1
