#include "interrupt_requests.h"

#include "descriptor_device.h"
#include "temporary_files.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

// The signals that ask a followed capture to finish.
constexpr std::array kRequests{SIGINT, SIGTERM, SIGHUP};

// The signals whose default action ends the process, less the ones that report a fault of
// the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), which are
// left to their default action and to the tools that debug them.
std::vector<int> EndingSignals()
{
    std::vector<int> all{SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                             SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGXCPU};
#ifdef SIGSTKFLT
    all.push_back(SIGSTKFLT);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) all.push_back(signal);
    return all;
}

// A signal handler can only leave word through variables of static storage: the request
// that came, and the pipe whose read end a wait polls (the handler writes a byte into it,
// so a wait that began just before the signal still wakes).
volatile std::sig_atomic_t lastRequest = 0;
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void RemoveTemporariesAndEnd(int signal);

extern "C" void NoteRequest(int signal)
{
    // A second request does not wait for the first to be done: it ends the command.
    if (lastRequest != 0) RemoveTemporariesAndEnd(signal);
    const int saved = errno;
    lastRequest = signal;
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
    }
    errno = saved;
}

extern "C" void RemoveTemporariesAndEnd(int signal)
{
    // While a save puts its file in place, the save raises the signal again when done.
    if (!temporary_files::RemoveAllForSignal(signal)) return;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    // Held back while this handler runs; taken, with its default action, when it returns.
    std::raise(signal);
}

bool IgnoredAtStart(int signal)
{
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    return before.sa_handler == SIG_IGN;
}

bool IsRequest(int signal)
{
    for (const int request : kRequests) {
        if (request == signal) return true;
    }
    return false;
}

}  // namespace

InterruptRequests::InterruptRequests(Mode mode)
{
    const bool following = mode == Mode::Following;
    int ends[2];
    if (following && ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = ends[0];
        wakeWrite = ends[1];
    }
    const std::vector<int> endingSignals = EndingSignals();
    struct sigaction ending {};
    ending.sa_handler = RemoveTemporariesAndEnd;
    // One handler at a time: a second signal waits until the first has ended the process.
    sigemptyset(&ending.sa_mask);
    for (const int signal : endingSignals) sigaddset(&ending.sa_mask, signal);
    ending.sa_flags = SA_RESTART;
    struct sigaction noted {};
    noted.sa_handler = NoteRequest;
    sigemptyset(&noted.sa_mask);
    // No SA_RESTART: a write that waits for a reader returns, and gives up (GiveUpWaiting).
    noted.sa_flags = 0;
    for (const int signal : endingSignals) {
        if (!IgnoredAtStart(signal)) sigaction(signal, following && IsRequest(signal) ? &noted : &ending, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    if (following) GiveUpWaiting([] { return lastRequest != 0; });
}

InterruptRequests::~InterruptRequests()
{
    for (const int signal : EndingSignals()) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        if (now.sa_handler == RemoveTemporariesAndEnd || now.sa_handler == NoteRequest) std::signal(signal, SIG_DFL);
    }
    GiveUpWaiting(nullptr);
    const int readEnd = wakeRead;
    const int writeEnd = wakeWrite;
    wakeRead = wakeWrite = -1;
    if (readEnd >= 0) ::close(readEnd);
    if (writeEnd >= 0) ::close(writeEnd);
}

bool InterruptRequests::Requested() const { return lastRequest != 0; }

bool InterruptRequests::WaitForRequest(std::chrono::milliseconds atMost)
{
    return WaitForRequestOr(-1, false, atMost);
}

bool InterruptRequests::WaitForRequestOr(int descriptor, bool writable, std::chrono::milliseconds atMost)
{
    if (Requested()) return true;
    if (atMost.count() <= 0) return false;  // asked after every step: no system call
    // poll passes over an entry whose descriptor is negative.
    std::array<pollfd, 2> waits{pollfd{.fd = wakeRead, .events = POLLIN, .revents = 0},
                                pollfd{.fd = descriptor, .events = static_cast<short>(writable ? POLLOUT : POLLIN), .revents = 0}};
    if (wakeRead < 0 && descriptor < 0) {
        ::usleep(static_cast<useconds_t>(atMost.count() * 1000));
        return Requested();
    }
    // A signal that interrupts the poll has written its byte already: the next check sees it.
    ::poll(waits.data(), waits.size(), static_cast<int>(atMost.count()));
    return Requested();
}

}  // namespace qav1
