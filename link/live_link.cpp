#include "live_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qav1 {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A link that goes silent because the TNC's host went away (no close, no reset) is noticed
// by TCP keepalive after about a minute.
constexpr int kKeepAliveIdleSeconds = 30;
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 3;

LinkEvent Event(LinkPhase phase, std::string reason = {})
{
    LinkEvent event;
    event.phase = phase;
    event.reason = std::move(reason);
    return event;
}

// How long a front-end may wait on a connection before it comes back to the link anyway.
constexpr milliseconds kConnectedWait{1000};

std::string Seconds(milliseconds wait)
{
    const auto whole = (wait.count() + 999) / 1000;
    return std::to_string(whole) + " s";
}

void KeepAlive(int descriptor)
{
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleSeconds, sizeof kKeepAliveIdleSeconds);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalSeconds, sizeof kKeepAliveIntervalSeconds);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof kKeepAliveProbes);
}

}  // namespace

void LiveLink::AddressesDeleter::operator()(addrinfo* addresses) const
{
    if (addresses != nullptr) ::freeaddrinfo(addresses);
}

std::string LinkEventText(const LinkAddress& address, const LinkEvent& event)
{
    const std::string where = address.Text();
    switch (event.phase) {
    case LinkPhase::Connecting:
        return "connecting to " + where;
    case LinkPhase::Connected:
        return "connected to " + where;
    case LinkPhase::WaitingToRetry:
    case LinkPhase::Ended: {
        std::string text = event.dropped ? "the link to " + where + " dropped: " + event.reason
                                         : "cannot connect to " + where + ": " + event.reason;
        if (event.frameCutOff) text += "; the frame it cut off was dropped";
        if (event.phase == LinkPhase::WaitingToRetry) {
            text += event.dropped ? "; reconnecting in " : "; trying again in ";
            text += Seconds(event.retryIn);
        }
        return text;
    }
    }
    return {};
}

LiveLink::LiveLink(DecoderState& state, RecordSink& sink, LinkAddress address, LinkOptions options, Hooks hooks)
    : session_(state, sink), address_(std::move(address)), options_(options), hooks_(std::move(hooks))
{
}

LiveLink::~LiveLink()
{
    CloseConnecting();
    if (sessionOpen_) session_.Close();
}

LinkTotals LiveLink::Totals() const
{
    LinkTotals totals = totals_;
    totals.bytesReceived += bytesThisConnection_;
    if (sessionOpen_) {
        totals.framesRead += session_.Result().framesRead;
        totals.beaconsDecoded += session_.Result().recordCount;
        totals.beaconFramesLost += session_.Result().beaconFramesLost;
        totals.receptionTimes += session_.Result().receptionTimes;
    }
    return totals;
}

void LiveLink::Change(LinkEvent event)
{
    phase_ = event.phase;
    if (hooks_.changed) hooks_.changed(event);
}

void LiveLink::Start()
{
    abandoned_ = false;
    failuresInARow_ = 0;
    StartAttempt();
}

void LiveLink::StartAttempt()
{
    ++attempts_;
    LinkEvent connecting = Event(LinkPhase::Connecting);
    connecting.attempt = attempts_;
    Change(connecting);
    addresses_.reset();
    nextAddress_ = nullptr;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address_.port);
    // Resolving a name waits for the resolver; an address or a name in the hosts file
    // answers at once.
    const int resolved = ::getaddrinfo(address_.host.c_str(), port.c_str(), &hints, &found);
    if (resolved != 0) {
        Failed(resolved == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(resolved));
        return;
    }
    addresses_.reset(found);
    nextAddress_ = found;
    lastFailure_ = std::strerror(EHOSTUNREACH);
    TryNextAddress();
}

void LiveLink::TryNextAddress()
{
    while (nextAddress_ != nullptr) {
        const addrinfo& address = *nextAddress_;
        nextAddress_ = nextAddress_->ai_next;
        const int descriptor = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor < 0) {
            lastFailure_ = std::strerror(errno);
            continue;
        }
        if (::connect(descriptor, address.ai_addr, address.ai_addrlen) == 0) {
            Connected(descriptor);
            return;
        }
        if (errno == EINPROGRESS) {
            connecting_ = descriptor;
            due_ = Clock::now() + options_.connectTimeout;
            return;
        }
        lastFailure_ = std::strerror(errno);
        ::close(descriptor);
    }
    Failed(lastFailure_);
}

void LiveLink::CloseConnecting()
{
    if (connecting_ >= 0) ::close(connecting_);
    connecting_ = -1;
}

void LiveLink::CheckConnecting()
{
    pollfd ready{.fd = connecting_, .events = POLLOUT, .revents = 0};
    if (::poll(&ready, 1, 0) <= 0) {
        if (Clock::now() < due_) return;
        lastFailure_ = std::strerror(ETIMEDOUT);
        CloseConnecting();
        TryNextAddress();
        return;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(connecting_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) {
        const int descriptor = connecting_;
        connecting_ = -1;
        Connected(descriptor);
        return;
    }
    lastFailure_ = std::strerror(error);
    CloseConnecting();
    TryNextAddress();
}

void LiveLink::Connected(int descriptor)
{
    KeepAlive(descriptor);
    ++totals_.connections;
    bytesThisConnection_ = 0;
    // A fresh reader for every connection; the records go on into the same sink.
    session_.OpenStream(descriptor, address_.Text());
    sessionOpen_ = true;
    session_.SetBytesReceived([this](std::span<const std::uint8_t> bytes) {
        bytesThisConnection_ += bytes.size();
        return !hooks_.record || hooks_.record(bytes);
    });
    Change(Event(LinkPhase::Connected));
}

milliseconds LiveLink::RetryWait() const
{
    milliseconds wait = options_.firstRetryWait;
    for (int k = 1; k < failuresInARow_ && wait < options_.longestRetryWait; ++k) wait *= 2;
    return std::min(wait, options_.longestRetryWait);
}

void LiveLink::Failed(const std::string& reason)
{
    CloseConnecting();
    ++failuresInARow_;
    if (options_.once) {
        Change(Event(LinkPhase::Ended, reason));
        return;
    }
    LinkEvent waiting = Event(LinkPhase::WaitingToRetry, reason);
    waiting.retryIn = RetryWait();
    due_ = Clock::now() + waiting.retryIn;
    Change(waiting);
}

LinkWait LiveLink::NextWait() const
{
    const auto untilDue = [this] {
        return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(due_ - Clock::now()));
    };
    switch (phase_) {
    case LinkPhase::Connecting:
        return LinkWait{.descriptor = connecting_, .writable = true, .atMost = untilDue()};
    case LinkPhase::Connected:
        return LinkWait{.descriptor = session_.StreamDescriptor(), .writable = false, .atMost = kConnectedWait};
    case LinkPhase::WaitingToRetry:
        return LinkWait{.descriptor = -1, .writable = false, .atMost = untilDue()};
    case LinkPhase::Ended:
        break;
    }
    return LinkWait{.descriptor = -1, .writable = false, .atMost = kConnectedWait};
}

void LiveLink::Advance(const YieldToWindow& yieldToWindow)
{
    switch (phase_) {
    case LinkPhase::Connecting:
        if (connecting_ >= 0) CheckConnecting();
        return;
    case LinkPhase::Connected:
        ReadConnection(yieldToWindow);
        return;
    case LinkPhase::WaitingToRetry:
        if (Clock::now() >= due_) StartAttempt();
        return;
    case LinkPhase::Ended:
        return;
    }
}

void LiveLink::TakeResult(const RunResult& result)
{
    sessionOpen_ = false;
    totals_.bytesReceived += bytesThisConnection_;
    bytesThisConnection_ = 0;
    totals_.framesRead += result.framesRead;
    totals_.beaconsDecoded += result.recordCount;
    totals_.beaconFramesLost += result.beaconFramesLost;
    totals_.receptionTimes += result.receptionTimes;
}

void LiveLink::ReadConnection(const YieldToWindow& yieldToWindow)
{
    switch (session_.Look(yieldToWindow)) {
    case FollowState::Growing:
    case FollowState::Changed:  // a stream has no path to change
        return;
    case FollowState::ReadEnded:
        Dropped(yieldToWindow);
        return;
    case FollowState::Abandoned:
        session_.Close();
        TakeResult(session_.Result());
        abandoned_ = true;
        Change(Event(LinkPhase::Ended));
        return;
    }
}

void LiveLink::Dropped(const YieldToWindow& yieldToWindow)
{
    const bool cutOff = session_.HoldsOpenFrame();
    if (hooks_.record) {
        const std::vector<std::uint8_t> closing = session_.BytesToStartAfresh();
        if (!closing.empty() && !hooks_.record(closing)) {
            session_.Close();
            TakeResult(session_.Result());
            abandoned_ = true;
            Change(Event(LinkPhase::Ended));
            return;
        }
    }
    const bool broughtBytes = bytesThisConnection_ > 0;
    const RunResult result = session_.EndReading(yieldToWindow);
    TakeResult(result);
    if (cutOff) ++totals_.framesCutOff;
    if (result.outcome == RunOutcome::Abandoned) {
        abandoned_ = true;
        Change(Event(LinkPhase::Ended));
        return;
    }
    const std::string reason =
        result.readError ? result.readError->description : std::string("the TNC closed the connection");
    LinkEvent drop = Event(options_.once ? LinkPhase::Ended : LinkPhase::WaitingToRetry, reason);
    drop.dropped = true;
    drop.frameCutOff = cutOff;
    if (!options_.once) {
        // A connection that brought bytes was a good one: the waits start again from the first.
        failuresInARow_ = broughtBytes ? 1 : failuresInARow_ + 1;
        drop.retryIn = RetryWait();
        due_ = Clock::now() + drop.retryIn;
    }
    Change(drop);
}

void LiveLink::Stop(const YieldToWindow& yieldToWindow)
{
    CloseConnecting();
    if (sessionOpen_) {
        const RunResult result = session_.EndReading(yieldToWindow);
        TakeResult(result);
        if (result.outcome == RunOutcome::Abandoned) abandoned_ = true;
    }
    phase_ = LinkPhase::Ended;
}

}  // namespace qav1
