#include "interrupt_requests.h"

#include <array>
#include <csignal>
#include <cstdlib>

namespace qav1 {
namespace {

constexpr std::array kSignals{SIGINT, SIGTERM, SIGHUP};

// A signal handler can only leave word through a variable of static storage; this is the
// one such variable, written by the handler alone.
volatile std::sig_atomic_t lastSignal = 0;

extern "C" void NoteSignal(int signal) { lastSignal = signal; }

}  // namespace

InterruptRequests::InterruptRequests()
{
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
}

bool InterruptRequests::Requested() const { return lastSignal != 0; }

void InterruptRequests::EndByTheSignal() const
{
    const int signal = lastSignal;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // only if the signal's default action did not end the process
}

}  // namespace qav1
