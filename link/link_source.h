#pragma once

#include "link_address.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

struct addrinfo;

namespace qav1 {

// What the front-end waits for before it calls the link again: the descriptor ready (to
// read, or to write while a connection is being made), or the time passed.
struct LinkWait {
    int descriptor = -1;  // -1: only the time
    bool writable = false;
    std::chrono::milliseconds atMost{};
};

// How an attempt to open a link's byte stream stands.
struct SourceStep {
    enum class State {
        Waiting,  // in progress: wait as Wait() says, then Continue
        Open,     // the stream is open: descriptor is handed over to the caller
        Failed,   // this attempt failed; another may succeed later
        Refused,  // the source can never be a link (a file given for a serial device)
    };
    State state = State::Waiting;
    int descriptor = -1;
    std::string reason;  // Failed, Refused: in the system's words
};

// Looks up a host name as getaddrinfo does (the default); tests give a slow one.
using HostResolver = std::function<int(const std::string& host, const std::string& port, addrinfo** found)>;

// Where a live link's bytes come from, opened again and again, never blocking the caller:
// a TNC's KISS TCP port (the name looked up on a thread of its own, the connection made
// without waiting) or a serial device (put into raw mode, its settings restored when the
// stream closes). Nothing is ever written to either.
class LinkSource {
public:
    virtual ~LinkSource() = default;

    // Starts an attempt, giving up one in progress.
    virtual SourceStep Begin() = 0;
    // Goes on with the attempt in progress after its wait.
    virtual SourceStep Continue() = 0;
    // What the attempt in progress waits for.
    virtual LinkWait Wait() const = 0;
    // Gives up the attempt in progress; a lookup still running is left to finish alone.
    virtual void Cancel() = 0;
    // The stream handed over has been closed: whatever opening it changed is put back.
    virtual void StreamClosed() = 0;
};

// A source for the address: TCP, or a serial device when it names one. connectTimeout:
// how long a TCP connection may take to be made.
std::unique_ptr<LinkSource> MakeLinkSource(const LinkAddress& address, std::chrono::milliseconds connectTimeout,
                                           HostResolver resolver);

}  // namespace qav1
