#include "interrupt_requests.h"

#include "temporary_files.h"

#include <csignal>
#include <vector>

namespace qav1 {
namespace {

// The signals whose default action ends the process, less the ones that report a fault of
// the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), which are
// left to their default action and to the tools that debug them.
std::vector<int> EndingSignals()
{
    std::vector<int> signals{SIGHUP, SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                             SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGXCPU};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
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

}  // namespace

InterruptRequests::InterruptRequests()
{
    const std::vector<int> signals = EndingSignals();
    struct sigaction ending {};
    ending.sa_handler = RemoveTemporariesAndEnd;
    // One handler at a time: a second signal waits until the first has ended the process.
    sigemptyset(&ending.sa_mask);
    for (const int signal : signals) sigaddset(&ending.sa_mask, signal);
    ending.sa_flags = SA_RESTART;
    for (const int signal : signals) {
        if (!IgnoredAtStart(signal)) sigaction(signal, &ending, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

InterruptRequests::~InterruptRequests()
{
    for (const int signal : EndingSignals()) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        if (now.sa_handler == RemoveTemporariesAndEnd) std::signal(signal, SIG_DFL);
    }
}

}  // namespace qav1
