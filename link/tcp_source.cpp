/*
 * Connects to a TNC's KISS TCP port without ever blocking the caller. Begin starts a detached
 * thread that runs the resolver, stores its outcome in a shared Lookup under a mutex and then
 * writes a byte into a pipe; Wait hands the pipe's read end to the front-end, and Continue, called
 * after each wait, collects the result. Each returned address then gets a non-blocking connect,
 * and a pending socket is polled for writability until its deadline before the next address is
 * tried. Both the source and the thread hold the Lookup, so Cancel can let go while the lookup is
 * still running.
 */
#include "tcp_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <utility>
#include <thread>
#include <unistd.h>

namespace qav1 {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A link that goes silent because the TNC's host went away (no close, no reset) is noticed
// by TCP keepalive after about a minute.
constexpr int kKeepAliveIdleSeconds = 30;
// With 30 seconds idle, probes 10 seconds apart and 3 probes, a silent peer is given up after
// about 30 + 3 × 10 = 60 seconds.
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 3;

// How long a front-end waits on a lookup before it comes back to the link anyway.
constexpr milliseconds kLookupWait{1000};

// Sets keepalive and its timings on this one socket, in place of the system's defaults.
void KeepAlive(int descriptor)
{
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleSeconds, sizeof kKeepAliveIdleSeconds);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalSeconds, sizeof kKeepAliveIntervalSeconds);
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof kKeepAliveProbes);
}

// One lookup, shared by the source and the thread that runs it; the last of the two to let
// go frees it.
struct Lookup {
    // Guards done, status, systemError and found, which the thread writes and Continue reads.
    std::mutex mutex;
    bool done = false;
    int status = 0;
    int systemError = 0;
    addrinfo* found = nullptr;
    int wake[2] = {-1, -1};  // the thread writes a byte into [1] once done; [0] is waited on

    // Runs for whichever holder lets go last, so a lookup given up still has an open pipe to write
    // into and its address list is freed when the thread ends.
    ~Lookup()
    {
        if (found != nullptr) ::freeaddrinfo(found);
        for (const int end : wake) {
            if (end >= 0) ::close(end);
        }
    }
};

// AF_UNSPEC asks for both IPv4 and IPv6 addresses; AI_NUMERICSERV skips a service lookup, since
// the port is always given as the decimal text from std::to_string.
int SystemResolver(const std::string& host, const std::string& port, addrinfo** found)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    return ::getaddrinfo(host.c_str(), port.c_str(), &hints, found);
}

SourceStep Failed(std::string reason)
{
    return SourceStep{.state = SourceStep::State::Failed, .descriptor = -1, .reason = std::move(reason)};
}

class TcpSource final : public LinkSource {
public:
    // An empty resolver is replaced by getaddrinfo through SystemResolver.
    TcpSource(LinkAddress address, milliseconds connectTimeout, HostResolver resolver)
        : address_(std::move(address)), connectTimeout_(connectTimeout),
          resolver_(resolver ? std::move(resolver) : HostResolver(SystemResolver))
    {
    }
    ~TcpSource() override { Cancel(); }

    SourceStep Begin() override;
    SourceStep Continue() override;
    LinkWait Wait() const override;
    void Cancel() override;
    void StreamClosed() override {}

private:
    SourceStep TryNextAddress();
    SourceStep CheckConnecting();
    void CloseConnecting();

    LinkAddress address_;
    milliseconds connectTimeout_;
    HostResolver resolver_;
    std::shared_ptr<Lookup> lookup_;  // the lookup in progress, or done and its addresses in use
    bool resolving_ = false;
    const addrinfo* nextAddress_ = nullptr;
    int connecting_ = -1;
    Clock::time_point due_;  // of the connection being made
    std::string lastFailure_;
};

SourceStep TcpSource::Begin()
{
    // Drops any lookup and pending connection left by an earlier attempt before starting anew.
    Cancel();
    auto lookup = std::make_shared<Lookup>();
    // A non-blocking pipe, so the thread's single write never stalls.
    if (::pipe2(lookup->wake, O_CLOEXEC | O_NONBLOCK) != 0) return Failed(std::strerror(errno));
    try {
        // The lambda captures copies of the resolver, host and port plus the shared Lookup, so the
        // thread never touches the TcpSource, which may be gone before the lookup ends.
        std::thread([lookup, resolver = resolver_, host = address_.host, port = std::to_string(address_.port)] {
            addrinfo* found = nullptr;
            const int status = resolver(host, port, &found);
            // errno is taken at once after the resolver, because Continue needs it when the status
            // is EAI_SYSTEM.
            const int systemError = errno;
            {
                const std::lock_guard<std::mutex> lock(lookup->mutex);
                lookup->done = true;
                lookup->status = status;
                lookup->systemError = systemError;
                lookup->found = found;
            }
            const char done = 1;
            // The byte only wakes the front-end's wait; Continue decides by done, read under the
            // lock, so the outcome of the write is not needed.
            [[maybe_unused]] const ssize_t written = ::write(lookup->wake[1], &done, 1);
        }).detach();
    } catch (const std::system_error& failure) {
        return Failed(failure.code().message());
    }
    lookup_ = std::move(lookup);
    resolving_ = true;
    // The same empty step that Continue returns while the lookup or the connection is still under
    // way.
    return SourceStep{};
}

SourceStep TcpSource::Continue()
{
    // A connection being made is checked before anything else, since the lookup is finished by
    // then.
    if (connecting_ >= 0) return CheckConnecting();
    // Neither a lookup nor a connection under way: reported as an unreachable host.
    if (!resolving_ || !lookup_) return Failed(std::strerror(EHOSTUNREACH));
    {
        const std::lock_guard<std::mutex> lock(lookup_->mutex);
        // Once done is seen the thread writes no more fields, so status and found are read below
        // without the lock.
        if (!lookup_->done) return SourceStep{};
    }
    resolving_ = false;
    if (lookup_->status != 0) {
        // For EAI_SYSTEM the reason comes from the errno the thread captured; for any other code
        // from gai_strerror.
        const std::string reason =
            lookup_->status == EAI_SYSTEM ? std::strerror(lookup_->systemError) : ::gai_strerror(lookup_->status);
        lookup_.reset();
        return Failed(reason);
    }
    // lookup_ stays held, since nextAddress_ points into its list of addresses.
    nextAddress_ = lookup_->found;
    // The reason reported if the list holds no address at all.
    lastFailure_ = std::strerror(EHOSTUNREACH);
    return TryNextAddress();
}

SourceStep TcpSource::TryNextAddress()
{
    // Each address gets one socket; a socket that cannot be made or a connect that fails at once
    // moves on to the next address.
    while (nextAddress_ != nullptr) {
        const addrinfo& address = *nextAddress_;
        nextAddress_ = nextAddress_->ai_next;
        const int descriptor = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor < 0) {
            lastFailure_ = std::strerror(errno);
            continue;
        }
        // A connect may succeed at once; the socket is then open straight away.
        if (::connect(descriptor, address.ai_addr, address.ai_addrlen) == 0) {
            KeepAlive(descriptor);
            return SourceStep{.state = SourceStep::State::Open, .descriptor = descriptor, .reason = {}};
        }
        // EINPROGRESS: the socket is kept and given a deadline of now plus connectTimeout_, and
        // CheckConnecting polls it later.
        if (errno == EINPROGRESS) {
            connecting_ = descriptor;
            due_ = Clock::now() + connectTimeout_;
            return SourceStep{};
        }
        lastFailure_ = std::strerror(errno);
        ::close(descriptor);
    }
    // The list is used up; the reason is that of the last address tried, so a first refused and a
    // second timed out reports the timeout.
    lookup_.reset();
    return Failed(lastFailure_);
}

SourceStep TcpSource::CheckConnecting()
{
    pollfd ready{.fd = connecting_, .events = POLLOUT, .revents = 0};
    // A zero timeout only tests readiness; an error from poll is handled like not yet writable,
    // until the deadline passes and the next address is tried.
    if (::poll(&ready, 1, 0) <= 0) {
        if (Clock::now() < due_) return SourceStep{};
        lastFailure_ = std::strerror(ETIMEDOUT);
        CloseConnecting();
        return TryNextAddress();
    }
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the outcome of the non-blocking connect; if getsockopt itself fails, its
    // errno is taken instead.
    if (::getsockopt(connecting_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) {
        // exchange clears connecting_ so that CloseConnecting and Cancel never close the socket
        // handed over; the remaining addresses are no longer needed.
        const int descriptor = std::exchange(connecting_, -1);
        lookup_.reset();
        KeepAlive(descriptor);
        return SourceStep{.state = SourceStep::State::Open, .descriptor = descriptor, .reason = {}};
    }
    lastFailure_ = std::strerror(error);
    CloseConnecting();
    return TryNextAddress();
}

LinkWait TcpSource::Wait() const
{
    if (connecting_ >= 0) {
        // Rounding up makes 0.3 ms left a wait of 1 ms rather than 0; past the deadline it is 0.
        const auto left = std::max(milliseconds(0), std::chrono::ceil<milliseconds>(due_ - Clock::now()));
        return LinkWait{.descriptor = connecting_, .writable = true, .atMost = left};
    }
    // The pipe's read end is waited on for reading, at most kLookupWait each time.
    if (resolving_ && lookup_) return LinkWait{.descriptor = lookup_->wake[0], .writable = false, .atMost = kLookupWait};
    // Nothing under way: no descriptor and no wait.
    return LinkWait{.descriptor = -1, .writable = false, .atMost = milliseconds(0)};
}

void TcpSource::CloseConnecting()
{
    if (connecting_ >= 0) ::close(connecting_);
    connecting_ = -1;
}

// The resolver thread is not stopped; releasing lookup_ leaves the Lookup to the thread, which
// frees it when it ends.
void TcpSource::Cancel()
{
    CloseConnecting();
    resolving_ = false;
    nextAddress_ = nullptr;
    lookup_.reset();
}

}  // namespace

std::unique_ptr<LinkSource> MakeTcpSource(const LinkAddress& address, std::chrono::milliseconds connectTimeout,
                                          HostResolver resolver)
{
    return std::make_unique<TcpSource>(address, connectTimeout, std::move(resolver));
}

}  // namespace qav1
