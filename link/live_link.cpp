/*
 * Runs one live KISS link as a state machine that a front-end drives without blocking: it asks
 * NextWait what to wait for, waits, then calls Advance. The phase goes from Connecting (the
 * source's Begin and Continue) to Connected (the session reads the stream). After a failure or a
 * drop it moves to WaitingToRetry with doubling waits, or to Ended when once is set, the reading
 * is abandoned or the source is refused. Every change goes through Change, which sets phase_ and
 * calls the changed hook; TakeResult folds the counts of a closed session into totals_.
 */
#include "live_link.h"

#include <algorithm>

namespace qav1 {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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
    // Rounds up to whole seconds: 1500 ms gives "2 s", 1 ms gives "1 s", and 0 gives "0 s".
    const auto whole = (wait.count() + 999) / 1000;
    return std::to_string(whole) + " s";
}

}  // namespace

std::string NoKissFrameNote(const LinkAddress& address, milliseconds after, bool anyBytes)
{
    std::string note = (anyBytes ? "no KISS frame in " : "nothing received in ") + Seconds(after) + " from " +
                       address.Text();
    if (address.IsDevice()) return note + (anyBytes ? ": is the TNC in KISS mode, at this baud?" : ": is the TNC in KISS mode?");
    return note + ": is this the TNC's KISS port? (Dire Wolf serves KISS on 8001, AGW on 8000)";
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
        // dropped tells a connection that was made and then lost apart from an attempt that never
        // connected.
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
    : session_(state, sink), address_(std::move(address)), options_(std::move(options)), hooks_(std::move(hooks)),
      source_(MakeLinkSource(address_, options_.connectTimeout, options_.resolver))
{
}

LiveLink::~LiveLink()
{
    // The attempt is cancelled first; CloseStream then lets the source put back what opening the
    // stream changed.
    source_->Cancel();
    CloseStream();
}

void LiveLink::CloseStream()
{
    // The sessionOpen_ guard makes StreamClosed run once for each stream handed over.
    if (!sessionOpen_) return;
    session_.Close();
    sessionOpen_ = false;
    source_->StreamClosed();
}

LinkTotals LiveLink::Totals() const
{
    LinkTotals totals = totals_;
    // The counts of the open session are added only while it is open; TakeResult folds them into
    // totals_ and clears sessionOpen_, so nothing is counted twice.
    if (sessionOpen_) totals.bytesReceived += session_.BytesReceived();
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
    // Resetting the count makes the first retry after a restart wait firstRetryWait.
    failuresInARow_ = 0;
    StartAttempt();
}

void LiveLink::StartAttempt()
{
    ++attempts_;
    LinkEvent connecting = Event(LinkPhase::Connecting);
    connecting.attempt = attempts_;
    Change(connecting);
    // Begin may succeed or fail at once, and Took handles that as it would after a wait.
    Took(source_->Begin());
}

void LiveLink::Took(SourceStep step)
{
    switch (step.state) {
    case SourceStep::State::Waiting:
        return;
    case SourceStep::State::Open:
        Connected(step.descriptor);
        return;
    case SourceStep::State::Failed:
        Failed(step.reason);
        return;
    // A refused source ends the link even when once is not set; no retry is planned.
    case SourceStep::State::Refused: {
        LinkEvent refused = Event(LinkPhase::Ended, step.reason);
        refused.refused = true;
        Change(refused);
        return;
    }
    }
}

void LiveLink::Connected(int descriptor)
{
    ++totals_.connections;
    // This time drives the note about a connection that brings no KISS frame.
    connectedAt_ = Clock::now();
    // A fresh reader for every connection; the records go on into the same sink.
    session_.OpenStream(descriptor, address_.Text(), options_.stampArrivals);
    sessionOpen_ = true;
    session_.SetRecording(hooks_.record, options_.stampArrivals && options_.stampRecording);
    Change(Event(LinkPhase::Connected));
}

void LiveLink::CheckForKiss()
{
    // The note is given at most once, and only after noKissFrameAfter has passed with no frame on
    // an open session.
    if (kissNoted_ || !sessionOpen_ || session_.KissFramesRead() > 0) return;
    if (Clock::now() - connectedAt_ < options_.noKissFrameAfter) return;
    kissNoted_ = true;
    if (hooks_.note) hooks_.note(NoKissFrameNote(address_, options_.noKissFrameAfter, session_.BytesReceived() > 0));
}

milliseconds LiveLink::RetryWait() const
{
    milliseconds wait = options_.firstRetryWait;
    // With a first wait of 1 s and a longest of 30 s, failures 1, 2 and 3 wait 1, 2 and 4 s; the
    // sixth would be 32 s and is capped at 30 s. The loop stops once the cap is reached.
    for (int k = 1; k < failuresInARow_ && wait < options_.longestRetryWait; ++k) wait *= 2;
    return std::min(wait, options_.longestRetryWait);
}

void LiveLink::Failed(const std::string& reason)
{
    source_->Cancel();
    ++failuresInARow_;
    // With once set, the first failure ends the link.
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
        return source_->Wait();
    case LinkPhase::Connected: {
        // Back in time to tell of a connection that brings no KISS frame.
        milliseconds wait = kConnectedWait;
        if (!kissNoted_ && session_.KissFramesRead() == 0) {
            // For example, with noKissFrameAfter 5 s and a connection made 4.3 s ago, the wait
            // drops from 1000 ms to 700 ms; once the time has passed, it is 0.
            const auto untilNote = std::chrono::ceil<milliseconds>(connectedAt_ + options_.noKissFrameAfter - Clock::now());
            wait = std::clamp(untilNote, milliseconds(0), wait);
        }
        return LinkWait{.descriptor = session_.StreamDescriptor(), .writable = false, .atMost = wait};
    }
    case LinkPhase::WaitingToRetry:
        return LinkWait{.descriptor = -1, .writable = false, .atMost = untilDue()};
    case LinkPhase::Ended:
        break;
    }
    // Ended, and any phase not listed above, waits only for the time.
    return LinkWait{.descriptor = -1, .writable = false, .atMost = kConnectedWait};
}

void LiveLink::Advance(const YieldToWindow& yieldToWindow)
{
    switch (phase_) {
    case LinkPhase::Connecting:
        Took(source_->Continue());
        return;
    case LinkPhase::Connected:
        ReadConnection(yieldToWindow);
        // Reading may have dropped or ended the connection, so the check runs only if it is still
        // connected.
        if (phase_ == LinkPhase::Connected) CheckForKiss();
        return;
    case LinkPhase::WaitingToRetry:
        // The front-end may come back early; until due_ passes, nothing happens.
        if (Clock::now() >= due_) StartAttempt();
        return;
    case LinkPhase::Ended:
        return;
    }
}

void LiveLink::TakeResult(const RunResult& result)
{
    // StreamClosed runs only for a stream still counted as open, so it never runs twice.
    if (sessionOpen_) source_->StreamClosed();
    sessionOpen_ = false;
    totals_.bytesReceived += session_.BytesReceived();
    totals_.framesRead += result.framesRead;
    totals_.beaconsDecoded += result.recordCount;
    totals_.beaconFramesLost += result.beaconFramesLost;
    totals_.receptionTimes += result.receptionTimes;
}

void LiveLink::ReadConnection(const YieldToWindow& yieldToWindow)
{
    switch (session_.Look(yieldToWindow)) {
    case FollowState::Growing:
    // A stream has no path to change, so Changed is treated like Growing.
    case FollowState::Changed:  // a stream has no path to change
        return;
    case FollowState::ReadEnded:
        Dropped(yieldToWindow);
        return;
    // Abandoned ends the link without a retry, after the session's counts are kept.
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
    // Read before the session ends, while it still holds the part of a frame in progress.
    const bool cutOff = session_.HoldsOpenFrame();
    if (hooks_.record) {
        // When the bytes are being recorded and the recording cannot start afresh, the link ends
        // instead of reconnecting.
        if (!session_.RecordBytesToStartAfresh()) {
            session_.Close();
            TakeResult(session_.Result());
            abandoned_ = true;
            Change(Event(LinkPhase::Ended));
            return;
        }
    }
    // Read before EndReading, since it decides how long the next wait is.
    const bool broughtBytes = session_.BytesReceived() > 0;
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
    source_->Cancel();
    if (sessionOpen_) {
        const RunResult result = session_.EndReading(yieldToWindow);
        TakeResult(result);
        if (result.outcome == RunOutcome::Abandoned) abandoned_ = true;
    }
    // The phase is set directly rather than through Change, so the changed hook is not called on
    // stop.
    phase_ = LinkPhase::Ended;
}

}  // namespace qav1
