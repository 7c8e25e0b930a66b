#include "interrupt_requests.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qav1 {
namespace {

constexpr std::array kSignals{SIGINT, SIGTERM, SIGHUP};

// A signal handler can only leave word through variables of static storage: the signal
// that came, and the pipe whose read end a wait polls (the handler writes a byte into it,
// so a wait that began just before the signal still wakes).
volatile std::sig_atomic_t lastSignal = 0;
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void NoteSignal(int signal)
{
    const int saved = errno;
    lastSignal = signal;
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
    }
    errno = saved;
}

}  // namespace

InterruptRequests::InterruptRequests()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = ends[0];
        wakeWrite = ends[1];
    }
    struct sigaction noted {};
    noted.sa_handler = NoteSignal;
    sigemptyset(&noted.sa_mask);
    noted.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        // A signal the command was started to ignore (nohup's SIGHUP) stays ignored.
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        if (before.sa_handler != SIG_IGN) sigaction(signal, &noted, nullptr);
    }
}

InterruptRequests::~InterruptRequests()
{
    for (const int signal : kSignals) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        if (now.sa_handler == NoteSignal) std::signal(signal, SIG_DFL);
    }
    const int readEnd = wakeRead;
    const int writeEnd = wakeWrite;
    wakeRead = wakeWrite = -1;
    if (readEnd >= 0) ::close(readEnd);
    if (writeEnd >= 0) ::close(writeEnd);
}

bool InterruptRequests::Requested() const { return lastSignal != 0; }

bool InterruptRequests::WaitForRequest(std::chrono::milliseconds atMost)
{
    if (Requested()) return true;
    if (wakeRead < 0) {
        ::usleep(static_cast<useconds_t>(atMost.count() * 1000));
        return Requested();
    }
    pollfd wake{.fd = wakeRead, .events = POLLIN, .revents = 0};
    // A signal that interrupts the poll has written its byte already: the next check sees it.
    ::poll(&wake, 1, static_cast<int>(atMost.count()));
    return Requested();
}

void InterruptRequests::EndByTheSignal() const
{
    const int signal = lastSignal;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // only if the signal's default action did not end the process
}

}  // namespace qav1
