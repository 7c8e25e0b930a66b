#include "follow_capture.h"

#include "capture_watch.h"
#include "csv_export.h"
#include "decode_session.h"
#include "json_lines.h"
#include "limits_check_sink.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string_view>
#include <unistd.h>

namespace qav1 {

struct TerminationSignals::Masks {
    sigset_t requests;
    sigset_t previous;
};

TerminationSignals::TerminationSignals() : masks_(new Masks)
{
    sigemptyset(&masks_->requests);
    sigaddset(&masks_->requests, SIGINT);
    sigaddset(&masks_->requests, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &masks_->requests, &masks_->previous);
}

TerminationSignals::~TerminationSignals()
{
    pthread_sigmask(SIG_SETMASK, &masks_->previous, nullptr);
    delete masks_;
}

bool TerminationSignals::WaitForRequest(std::chrono::milliseconds atMost)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(atMost);
    const timespec timeout{.tv_sec = static_cast<time_t>(seconds.count()),
                           .tv_nsec = static_cast<long>((atMost - seconds).count() * 1'000'000)};
    return sigtimedwait(&masks_->requests, nullptr, &timeout) > 0;
}

namespace {

// Where the lines go: standard output, or a file of the user's choosing written in place
// as the records come (a link there is not followed, the capture itself is refused).
class LineOutput {
public:
    // Empty when the output is open; otherwise why it could not be opened.
    std::string Open(const std::string& outputPath, const std::string& capturePath)
    {
        if (outputPath == "-") {
            fd_ = STDOUT_FILENO;
            return {};
        }
        std::error_code error;
        if (std::filesystem::equivalent(outputPath, capturePath, error)) return "the capture itself is never overwritten";
        // The open does not wait for a reader: a pipe that no process reads would block
        // the command for ever, deaf to the signals that end following.
        fd_ = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd_ < 0) return errno == ENXIO ? "no process reads the pipe" : std::strerror(errno);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        owned_ = true;
        return {};
    }

    ~LineOutput()
    {
        if (owned_) ::close(fd_);
    }

    // Writes all bytes; false (and why in Failure) when the output refuses them.
    bool Write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                failure_ = std::strerror(errno);
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    const std::string& Failure() const { return failure_; }

private:
    int fd_ = -1;
    bool owned_ = false;
    std::string failure_;
};

// The sink of a followed capture: writes the header at once (CSV) and each record's
// line as soon as the record is decoded, one write per line, and keeps no table.
class FollowLineSink final : public RecordSink {
public:
    FollowLineSink(const RenderLocale& locale, bool jsonLines, const LimitsTable* limits, LineOutput& output)
        : csv_(locale), json_(limits), jsonLines_(jsonLines), output_(output)
    {
    }

    bool WriteHeader()
    {
        if (jsonLines_) return true;
        std::string header;
        csv_.AppendHeader(header);
        failed_ = !output_.Write(header);
        return !failed_;
    }

    TelemetryRecord* NextRecord() override { return &record_; }

    void RecordDecoded() override
    {
        if (failed_) return;
        line_.clear();
        if (jsonLines_) {
            json_.AppendRecord(line_, record_);
        } else {
            const std::string_view time = csv_.TimeBytes(record_);
            line_.resize(csv_.MaxRecordBytes(static_cast<std::size_t>(time.size())));
            line_.resize(static_cast<std::size_t>(csv_.WriteRecord(line_.data(), time, record_) - line_.data()));
        }
        failed_ = !output_.Write(line_);
    }

    ExportOutcome Finish(const std::string& /*capturePath*/, const ExportContext& /*context*/) override { return {}; }

    bool Failed() const { return failed_; }

private:
    CsvLineRenderer csv_;
    JsonLinesRenderer json_;
    bool jsonLines_;
    LineOutput& output_;
    TelemetryRecord record_;  // every frame is decoded into it, as into a table's slot
    std::string line_;
    bool failed_ = false;
};

std::string EndedBecause(const std::string& capturePath, CaptureChange change)
{
    return capturePath +
           (change == CaptureChange::Shrunk ? " became shorter than the bytes already decoded"
                                            : " was replaced by another file or removed") +
           "; following ended";
}

}  // namespace

RunResult FollowCapture(const FollowOptions& options, const RenderLocale& locale, FollowStop& stop,
                        const MessageSink& notify)
{
    auto state = std::make_unique<DecoderState>();
    LineOutput output;
    FollowLineSink lines(locale, options.jsonLines, options.limits, output);
    std::optional<LimitsCheckSink> checked;
    if (options.tally != nullptr) checked.emplace(lines, *options.tally);
    DecodeSession session(*state, checked ? static_cast<RecordSink&>(*checked) : lines);
    RunResult result;
    result.exportOutcome.path = options.outputPath;
    if (auto openError = session.Open(options.capturePath, true)) {
        if (notify) notify(OpenErrorMessage(options.capturePath, *openError));
        result.outcome = RunOutcome::OpenFailed;
        return result;
    }
    const CaptureWatch watch(options.capturePath);

    if (std::string why = output.Open(options.outputPath, options.capturePath); !why.empty()) {
        session.Close();
        result = session.Result();
        result.exportOutcome = ExportOutcome{.written = false, .path = options.outputPath, .reason = why};
        return result;
    }
    lines.WriteHeader();
    const YieldToWindow writeNewLines = [&lines] {
        return lines.Failed() ? YieldAnswer::Abandon : YieldAnswer::Continue;
    };

    using Clock = std::chrono::steady_clock;
    auto lastGrowth = Clock::now();
    std::uint64_t bytesSeen = 0;
    std::string endedEarly;
    bool abandoned = lines.Failed();
    bool atEnd = false;  // a read failed: the reader stands at its end
    while (!abandoned) {
        const ReadStop read = session.ReadAvailable(writeNewLines);
        abandoned = read == ReadStop::Abandoned;
        atEnd = read == ReadStop::EndOfCapture;
        if (abandoned || atEnd) break;
        if (session.BytesConsumed() != bytesSeen) {
            bytesSeen = session.BytesConsumed();
            lastGrowth = Clock::now();
        }
        if (const CaptureChange change = watch.Check(bytesSeen); change != CaptureChange::None) {
            endedEarly = EndedBecause(options.capturePath, change);
            break;
        }
        if (options.idleExitSeconds &&
            Clock::now() - lastGrowth >= std::chrono::duration<double>(*options.idleExitSeconds)) {
            break;
        }
        if (stop.WaitForRequest(options.pollInterval)) break;
    }
    // The end of following: the rest of the file is read and the end of the file judged.
    session.StopFollowing();
    if (!abandoned && !atEnd) session.ReadAvailable(writeNewLines);
    session.Close();

    result = session.Result();
    result.outcome = RunOutcome::Completed;
    if (lines.Failed()) {
        result.exportOutcome = ExportOutcome{.written = false, .path = options.outputPath, .reason = output.Failure()};
    } else if (!endedEarly.empty()) {
        if (notify) notify(UserMessage{.icon = UserMessage::Icon::Information, .caption = {}, .text = endedEarly});
        result.exportOutcome = ExportOutcome{.written = false, .path = options.outputPath, .reason = endedEarly};
    } else {
        result.exportOutcome = ExportOutcome{.written = true, .path = options.outputPath, .reason = {}};
    }
    return result;
}

}  // namespace qav1
