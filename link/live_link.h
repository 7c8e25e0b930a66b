#pragma once

#include "decode_run.h"
#include "decode_session.h"
#include "link_address.h"
#include "link_source.h"
#include "record_sink.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qav1 {

enum class LinkPhase {
    Connecting,      // a connection is being made
    Connected,       // bytes are read as they arrive
    WaitingToRetry,  // the connection could not be made, or dropped; the next attempt is due later
    Ended,           // nothing more is tried
};

// A change of the link's phase, as a front-end shows it.
struct LinkEvent {
    LinkPhase phase = LinkPhase::Connecting;
    std::string reason;                   // why there is no connection now, in the system's words
    std::chrono::milliseconds retryIn{};  // WaitingToRetry: the wait before the next attempt
    bool dropped = false;                 // a connection ended (rather than could not be made)
    bool frameCutOff = false;             // the drop cut a frame off, which was dropped
    int attempt = 0;                      // Connecting: 1 for the first attempt, 2, ...
    bool refused = false;                 // Ended: the address can never be a link (a file for a device)
};

// The event in plain words for a front-end to show or print ("connected to 127.0.0.1:8001").
std::string LinkEventText(const LinkAddress& address, const LinkEvent& event);

// What came over the link's connections so far, all of them together.
struct LinkTotals {
    std::uint64_t bytesReceived = 0;
    std::uint64_t framesRead = 0;
    std::uint64_t beaconsDecoded = 0;
    std::uint64_t beaconFramesLost = 0;  // no record to decode into (see RunResult)
    std::uint64_t receptionTimes = 0;    // beacons with a reception time (see RunResult)
    std::uint32_t connections = 0;       // connections made
    std::uint64_t framesCutOff = 0;      // frames a drop cut off, dropped

    std::uint32_t Reconnections() const { return connections > 0 ? connections - 1 : 0; }
};

// The note for a connection that brings no KISS frame: bytes that are not KISS, or
// nothing at all (an AGW port, which sends nothing until asked; the wrong serial port).
std::string NoKissFrameNote(const LinkAddress& address, std::chrono::milliseconds after, bool anyBytes);

struct LinkOptions {
    bool once = false;  // one connection: the link ends when it cannot be made and when it ends
    std::chrono::milliseconds connectTimeout{10000};
    // The wait before the next attempt, doubled after each failed attempt up to the
    // longest. Both are a second: a TNC that comes back is read again within about a
    // second, however long it was away, and one that stays away costs one attempt (a
    // refused connection, a device not there) a second.
    std::chrono::milliseconds firstRetryWait{1000};
    std::chrono::milliseconds longestRetryWait{1000};
    // A beacon frame without a timestamp frame before it gets the time it arrived.
    bool stampArrivals = true;
    // The recording gets a timestamp frame before each such beacon frame (StampedRecording).
    bool stampRecording = true;
    // A connection that has lasted so long without a KISS frame is told once (Hooks::note).
    std::chrono::milliseconds noKissFrameAfter{10000};
    HostResolver resolver{};  // empty: getaddrinfo
};

// A live KISS link to a TNC, over TCP or a serial device (LinkSource), read into a record
// sink through the one decode session: each connection is a stream that a fresh reader
// reads (DecodeSession::OpenStream), and every connection's records go on into the same
// sink. When a connection cannot be made
// or drops, the next attempt comes after a wait that doubles from firstRetryWait up to
// longestRetryWait, and starts again from firstRetryWait once a connection has brought
// bytes. Nothing is ever sent to the TNC. The link never blocks, not even on a name lookup: a front-end waits as
// NextWait says (poll, or the window's socket notifier and timer) and calls Advance.
class LiveLink {
public:
    struct Hooks {
        // The bytes of the recording: every block as it is received, before it is decoded,
        // and where a connection dropped inside a frame or skip, the bytes that close it
        // (DecodeSession::BytesToStartAfresh), so that the recording decodes as the link
        // did. The answer false ends the link at once.
        std::function<bool(std::span<const std::uint8_t>)> record;
        // Told of every change of phase.
        std::function<void(const LinkEvent&)> changed;
        // Told once, in plain words, when a connection brings no KISS frame for a while
        // (NoKissFrameNote): most likely the TNC's other port.
        std::function<void(const std::string&)> note{};
    };

    LiveLink(DecoderState& state, RecordSink& sink, LinkAddress address, LinkOptions options, Hooks hooks);
    ~LiveLink();
    LiveLink(const LiveLink&) = delete;
    LiveLink& operator=(const LiveLink&) = delete;

    // Makes the first attempt.
    void Start();

    LinkWait NextWait() const;

    // Moves on after a wait: completes or gives up a connection being made, reads and
    // decodes what arrived (yielding after every step), notices a drop, or makes the
    // attempt that has come due. A yield that answers Abandon ends the link.
    void Advance(const YieldToWindow& yieldToWindow);

    // Ends the link: what a connection has ready is read, a frame still open is judged
    // as the end of a capture judges it, and the connection is closed. The sink is left
    // for its owner to finish.
    void Stop(const YieldToWindow& yieldToWindow);

    LinkPhase Phase() const { return phase_; }
    // The link ended itself: the recording said stop, or a yield answered Abandon.
    bool Abandoned() const { return abandoned_; }
    const LinkAddress& Address() const { return address_; }
    // Includes the connection in progress.
    LinkTotals Totals() const;

private:
    void StartAttempt();
    void Took(SourceStep step);
    void Connected(int descriptor);
    void Failed(const std::string& reason);
    void CheckForKiss();
    void CloseStream();
    void ReadConnection(const YieldToWindow& yieldToWindow);
    void Dropped(const YieldToWindow& yieldToWindow);
    void TakeResult(const RunResult& result);
    void Change(LinkEvent event);
    std::chrono::milliseconds RetryWait() const;

    DecodeSession session_;
    LinkAddress address_;
    LinkOptions options_;
    Hooks hooks_;
    LinkPhase phase_ = LinkPhase::Ended;
    bool abandoned_ = false;
    LinkTotals totals_;  // of the connections that ended
    bool sessionOpen_ = false;
    std::unique_ptr<LinkSource> source_;
    std::chrono::steady_clock::time_point connectedAt_;
    bool kissNoted_ = false;
    int attempts_ = 0;
    int failuresInARow_ = 0;
    std::chrono::steady_clock::time_point due_;  // of the next attempt
};

}  // namespace qav1
