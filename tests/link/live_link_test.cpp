// A live link against a KISS TCP server started by the test: connections dropped at every
// kind of place, reset, refused and retried, and a recording that reads as the link read.

#include "decode_run.h"
#include "frame_builder.h"
#include "kiss_test_server.h"
#include "live_link.h"
#include "record_sink.h"
#include "timestamp_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

using namespace std::chrono_literals;
using testsupport::BeaconFrameBuilder;
using testsupport::ConnectionEnd;
using testsupport::Join;
using testsupport::KissFrame;
using testsupport::KissTestServer;
using testsupport::ServedConnection;
using Bytes = std::vector<std::uint8_t>;

// Waits as the link asks and moves it on, until `done` holds; false after 20 s.
bool DriveUntil(LiveLink& link, const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        const LinkWait wait = link.NextWait();
        pollfd ready{.fd = wait.descriptor, .events = static_cast<short>(wait.writable ? POLLOUT : POLLIN), .revents = 0};
        ::poll(&ready, 1, static_cast<int>(std::min(wait.atMost, std::chrono::milliseconds(50)).count()));
        link.Advance({});
    }
    return true;
}

// The satellite clocks of records 1..count: which beacons were decoded, in order.
std::vector<std::int32_t> Clocks(const RecordTable& table)
{
    std::vector<std::int32_t> clocks;
    for (std::uint32_t r = 1; r <= table.Count(); ++r) clocks.push_back(table.Slot(r).fcpuRtcSeconds);
    return clocks;
}

bool SameRecords(const RecordTable& a, const RecordTable& b)
{
    if (a.Count() != b.Count()) return false;
    for (std::uint32_t r = 1; r <= a.Count(); ++r) {
        const TelemetryRecord& x = a.Slot(r);
        const TelemetryRecord& y = b.Slot(r);
        if (x.fcpuRtcSeconds != y.fcpuRtcSeconds || x.ptbRtcSeconds != y.ptbRtcSeconds ||
            x.resetCount != y.resetCount || std::memcmp(x.values.data(), y.values.data(), sizeof x.values) != 0) {
            return false;
        }
    }
    return true;
}

Bytes BeaconAt(std::int32_t clock) { return BeaconFrameBuilder().S32(29, clock).Kiss(); }

// The pass the server serves, piece by piece. Read in one go, the stray bytes swallow the
// FEND that opens beacon 4, whose frame is then skipped: 1, 2, 3, 5, 6.
std::vector<Bytes> Pieces()
{
    return {BeaconAt(1),
            BeaconAt(2),
            KissFrame(Bytes(40, 0x55)),                                          // another station's frame
            BeaconFrameBuilder().S32(29, 3).Byte(100, 0xC0).Byte(101, 0xDB).Kiss(),  // slot 100 is DB DC at 100, 101
            {0x11, 0x22, 0x33},                                                  // stray bytes: a skip
            BeaconAt(4),
            BeaconAt(5),
            BeaconAt(6)};
}

// A place in the pass: a byte of one of its pieces.
struct Place {
    std::size_t piece;
    std::ptrdiff_t offset;  // from the piece's first byte; negative: from its end
};

std::size_t Offset(const std::vector<Bytes>& pieces, Place place)
{
    std::size_t at = 0;
    for (std::size_t k = 0; k < place.piece; ++k) at += pieces[k].size();
    const auto size = static_cast<std::ptrdiff_t>(pieces[place.piece].size());
    return at + static_cast<std::size_t>(place.offset >= 0 ? place.offset : size + place.offset);
}

struct DropCase {
    const char* name;
    Place drop;    // the first connection ends before this byte
    Place resume;  // the second connection begins with this byte (the TNC's stream went on)
    Bytes closing;  // what the recording holds between the two: worked out from the byte rule
    std::vector<std::int32_t> clocks;  // the beacons decoded, in order
    std::uint64_t cutOff;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class LinkDropTest : public testing::TestWithParam<DropCase> {};

// The recording with the stamp frames taken out again: each timestamp frame that holds
// the time of a record, in the records' order, removed where it first comes.
Bytes WithoutStamps(Bytes recording, const RecordTable& table)
{
    std::size_t from = 0;
    for (std::uint32_t r = 1; r <= table.Count(); ++r) {
        const std::optional<std::uint64_t> time = ReceptionTime(table.Slot(r));
        if (!time) continue;
        const Bytes stamp = TimestampFrameBytes(*time);
        const auto at = std::search(recording.begin() + static_cast<std::ptrdiff_t>(from), recording.end(),
                                    stamp.begin(), stamp.end());
        if (at == recording.end()) return {};
        from = static_cast<std::size_t>(at - recording.begin());
        recording.erase(at, at + static_cast<std::ptrdiff_t>(stamp.size()));
    }
    return recording;
}

void DecodeAgain(const Bytes& recording, DecoderState& again)
{
    const std::string recorded = testing::TempDir() + "qav1-link-recording-" + std::to_string(::getpid()) + ".kss";
    std::FILE* file = std::fopen(recorded.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
        std::fwrite(recording.data(), 1, recording.size(), file);
        std::fclose(file);
    }
    DecodeRun(again, recorded, {}, ExportStep{}, {});
    std::remove(recorded.c_str());
}

// The server serves the pass over two connections, in random chunks, and drops the first
// where the case says. The link decodes with a fresh reader per connection; the recording
// holds every byte served, with the bytes that close a frame or skip the drop cut off, and
// decoding it in one go gives the same records. Stamped, the recording holds a timestamp
// frame before each beacon as well, and decoding it gives the same reception times too.
TEST_P(LinkDropTest, TheRecordingDecodesAsTheLinkDid)
{
    const DropCase& c = GetParam();
    const std::vector<Bytes> pieces = Pieces();
    Bytes pass;
    for (const Bytes& piece : pieces) pass.insert(pass.end(), piece.begin(), piece.end());
    const std::size_t drop = Offset(pieces, c.drop);
    const std::size_t resume = Offset(pieces, c.resume);
    const Bytes first(pass.begin(), pass.begin() + static_cast<std::ptrdiff_t>(drop));
    const Bytes second(pass.begin() + static_cast<std::ptrdiff_t>(resume), pass.end());
    for (const bool stamped : {false, true}) {
        SCOPED_TRACE(stamped ? "stamped recording" : "recording of the bytes alone");
        KissTestServer server(
            {ServedConnection{first, ConnectionEnd::Close}, ServedConnection{second, ConnectionEnd::HoldOpen}}, 2024);

        DecoderState state;
        TableSink table(state.records, {});
        Bytes recording;
        std::vector<LinkEvent> events;
        LiveLink link(state, table, LinkAddress{"127.0.0.1", server.Port()},
                      LinkOptions{.firstRetryWait = 10ms, .stampRecording = stamped},
                      LiveLink::Hooks{.record =
                                          [&recording](std::span<const std::uint8_t> bytes) {
                                              recording.insert(recording.end(), bytes.begin(), bytes.end());
                                              return true;
                                          },
                                      .changed = [&events](const LinkEvent& event) { events.push_back(event); },
                                      .note = {}});
        link.Start();
        ASSERT_TRUE(DriveUntil(link, [&] { return link.Totals().bytesReceived == first.size() + second.size(); }))
            << link.Totals().bytesReceived << " of " << first.size() + second.size() << " bytes received";
        link.Stop({});

        EXPECT_EQ(Clocks(state.records), c.clocks);
        // Every beacon got the time it arrived.
        EXPECT_EQ(link.Totals().receptionTimes, c.clocks.size());
        EXPECT_EQ(stamped ? WithoutStamps(recording, state.records) : recording, Join({first, c.closing, second}));
        DecoderState again;
        DecodeAgain(recording, again);
        EXPECT_TRUE(SameRecords(state.records, again.records));
        for (std::uint32_t r = 1; stamped && r <= again.records.Count(); ++r) {
            EXPECT_EQ(ReceptionTime(again.records.Slot(r)), ReceptionTime(state.records.Slot(r))) << "record " << r;
        }

        const LinkTotals totals = link.Totals();
        EXPECT_EQ(totals.connections, 2u);
        EXPECT_EQ(totals.Reconnections(), 1u);
        EXPECT_EQ(totals.framesCutOff, c.cutOff);
        EXPECT_EQ(totals.beaconsDecoded, c.clocks.size());
        ASSERT_GE(events.size(), 5u);
        EXPECT_EQ(events[0].phase, LinkPhase::Connecting);
        EXPECT_EQ(events[1].phase, LinkPhase::Connected);
        EXPECT_EQ(events[2].phase, LinkPhase::WaitingToRetry);
        EXPECT_TRUE(events[2].dropped);
        EXPECT_EQ(events[2].reason, "the TNC closed the connection");
        EXPECT_EQ(events[2].frameCutOff, c.cutOff == 1);
        EXPECT_EQ(events[3].phase, LinkPhase::Connecting);
        EXPECT_EQ(events[4].phase, LinkPhase::Connected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drops, LinkDropTest,
    testing::Values(
        DropCase{"InsideABeaconResumingAtTheNextFrame", {1, 100}, {2, 0}, {0xC0}, {1, 3, 5, 6}, 1},
        DropCase{"InsideABeaconResumingInsideIt", {1, 100}, {1, 180}, {0xC0}, {1, 3, 5, 6}, 1},
        DropCase{"RightAfterAnEscape", {3, 101}, {5, 0}, {0xDC, 0xC0}, {1, 2, 4, 5, 6}, 1},
        DropCase{"BeforeTheClosingFend", {0, -1}, {1, 0}, {0x00, 0xC0}, {2, 3, 5, 6}, 1},
        DropCase{"BetweenFrames", {2, 0}, {2, 0}, {}, {1, 2, 3, 5, 6}, 0},
        // Read on from the stray bytes, the link meets beacon 4's own opening FEND.
        DropCase{"InsideStrayBytes", {4, 2}, {5, 0}, {0xC0}, {1, 2, 3, 4, 5, 6}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A port that nothing listens at: bound, then let go.
std::uint16_t RefusingPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = static_cast<sockaddr*>(static_cast<void*>(&address));
    ::bind(probe, generic, sizeof address);
    ::getsockname(probe, generic, &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// Refused attempts wait twice as long each time, up to the longest wait; a connection
// that brought bytes starts the waits again from the first.
TEST(LiveLinkTest, WaitsLongerAfterEachRefusalThenConnects)
{
    const std::uint16_t port = RefusingPort();
    DecoderState state;
    TableSink table(state.records, {});
    std::vector<LinkEvent> events;
    LiveLink link(state, table, LinkAddress{"127.0.0.1", port},
                  LinkOptions{.firstRetryWait = 10ms, .longestRetryWait = 40ms},
                  LiveLink::Hooks{.record = {}, .changed = [&events](const LinkEvent& event) { events.push_back(event); }});
    const auto waits = [&events] {
        std::vector<std::chrono::milliseconds> retryIns;
        for (const LinkEvent& event : events) {
            if (event.phase == LinkPhase::WaitingToRetry) retryIns.push_back(event.retryIn);
        }
        return retryIns;
    };
    link.Start();
    ASSERT_TRUE(DriveUntil(link, [&] { return waits().size() == 5; }));
    EXPECT_EQ(waits(), (std::vector<std::chrono::milliseconds>{10ms, 20ms, 40ms, 40ms, 40ms}));
    EXPECT_EQ(events[1].reason, "Connection refused");
    EXPECT_FALSE(events[1].dropped);
    EXPECT_EQ(link.Totals().connections, 0u);

    KissTestServer server({ServedConnection{BeaconAt(7), ConnectionEnd::Close}}, 5, port);
    ASSERT_TRUE(DriveUntil(link, [&] { return waits().size() == 6; }));
    EXPECT_EQ(waits().back(), 10ms);
    EXPECT_TRUE(events.back().dropped);
    link.Stop({});
    EXPECT_EQ(Clocks(state.records), (std::vector<std::int32_t>{7}));
    EXPECT_EQ(link.Totals().connections, 1u);
    EXPECT_EQ(link.Totals().Reconnections(), 0u);
}

// An abortive close is a drop too, told in the system's words.
TEST(LiveLinkTest, AResetIsADropInTheSystemsWords)
{
    KissTestServer server({ServedConnection{BeaconAt(1), ConnectionEnd::Reset}}, 9);
    DecoderState state;
    TableSink table(state.records, {});
    std::vector<LinkEvent> events;
    LiveLink link(state, table, LinkAddress{"127.0.0.1", server.Port()}, LinkOptions{.once = true},
                  LiveLink::Hooks{.record = {}, .changed = [&events](const LinkEvent& event) { events.push_back(event); }});
    link.Start();
    ASSERT_TRUE(DriveUntil(link, [&] { return link.Phase() == LinkPhase::Ended; }));
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.back().dropped);
    EXPECT_EQ(events.back().reason, "Connection reset by peer");
    EXPECT_FALSE(link.Abandoned());
}

// --once: a connection that cannot be made ends the link, and so does the end of the one
// connection; nothing is tried again.
TEST(LiveLinkTest, OnceEndsInsteadOfTryingAgain)
{
    DecoderState state;
    TableSink table(state.records, {});
    std::vector<LinkEvent> events;
    const auto note = [&events](const LinkEvent& event) { events.push_back(event); };
    {
        LiveLink refused(state, table, LinkAddress{"127.0.0.1", RefusingPort()}, LinkOptions{.once = true},
                         LiveLink::Hooks{.record = {}, .changed = note});
        refused.Start();
        ASSERT_TRUE(DriveUntil(refused, [&] { return refused.Phase() == LinkPhase::Ended; }));
        EXPECT_EQ(events.back().reason, "Connection refused");
        EXPECT_EQ(refused.Totals().connections, 0u);
    }
    KissTestServer server({ServedConnection{Join({BeaconAt(1), BeaconAt(2)}), ConnectionEnd::Close},
                           ServedConnection{BeaconAt(3), ConnectionEnd::Close}},
                          3);
    LiveLink once(state, table, LinkAddress{"127.0.0.1", server.Port()}, LinkOptions{.once = true},
                  LiveLink::Hooks{.record = {}, .changed = note});
    once.Start();
    ASSERT_TRUE(DriveUntil(once, [&] { return once.Phase() == LinkPhase::Ended; }));
    EXPECT_TRUE(events.back().dropped);
    EXPECT_EQ(once.Totals().connections, 1u);
    EXPECT_EQ(Clocks(state.records), (std::vector<std::int32_t>{1, 2}));
}

// A timestamp frame, as gr-satellites writes before each frame it serves, gives its time
// to the beacon right after it on the same connection; one that ends a connection gives
// nothing to the first beacon of the next, which a fresh reader reads.
TEST(LiveLinkTest, ATimestampReachesOnlyTheNextBeaconOfItsConnection)
{
    // 1683099536077 ms since 1970, eight bytes big-endian after the type byte 09.
    const Bytes stamp{0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0xC0};
    KissTestServer server({ServedConnection{Join({stamp, BeaconAt(1), BeaconAt(2), stamp}), ConnectionEnd::Close},
                           ServedConnection{BeaconAt(3), ConnectionEnd::HoldOpen}},
                          6);
    DecoderState state;
    TableSink table(state.records, {});
    // Without the link's own times, only gr-satellites' stamp gives one.
    LiveLink link(state, table, LinkAddress{"127.0.0.1", server.Port()},
                  LinkOptions{.firstRetryWait = 10ms, .stampArrivals = false}, {});
    link.Start();
    ASSERT_TRUE(DriveUntil(link, [&] { return state.records.Count() == 3; }));
    link.Stop({});
    EXPECT_EQ(ReceptionTime(state.records.Slot(1)), std::optional<std::uint64_t>(1683099536077));
    EXPECT_EQ(ReceptionTime(state.records.Slot(2)), std::nullopt);
    EXPECT_EQ(ReceptionTime(state.records.Slot(3)), std::nullopt);
    EXPECT_EQ(link.Totals().receptionTimes, 1u);
}

// A recording that cannot take the bytes ends the link at once: nothing is decoded that
// was not recorded.
TEST(LiveLinkTest, ARecordingThatFailsEndsTheLink)
{
    KissTestServer server({ServedConnection{Join({BeaconAt(1), BeaconAt(2)}), ConnectionEnd::HoldOpen}}, 4);
    DecoderState state;
    TableSink table(state.records, {});
    LiveLink link(state, table, LinkAddress{"127.0.0.1", server.Port()}, LinkOptions{},
                  LiveLink::Hooks{.record = [](std::span<const std::uint8_t>) { return false; }, .changed = {}});
    link.Start();
    ASSERT_TRUE(DriveUntil(link, [&] { return link.Phase() == LinkPhase::Ended; }));
    EXPECT_TRUE(link.Abandoned());
    EXPECT_EQ(state.records.Count(), 0u);
}

// The waits as the link runs by default: a second after every refusal, however many come,
// and a second after a drop. A TNC that stays away costs one attempt a second; one that
// comes back is tried again within a second.
TEST(LiveLinkTest, WaitsASecondBetweenAttemptsByDefault)
{
    const std::uint16_t port = RefusingPort();
    DecoderState state;
    TableSink table(state.records, {});
    std::vector<LinkEvent> events;
    LiveLink link(state, table, LinkAddress{"127.0.0.1", port}, LinkOptions{},
                  LiveLink::Hooks{.record = {}, .changed = [&events](const LinkEvent& event) { events.push_back(event); }});
    std::vector<std::chrono::milliseconds> waits;
    link.Start();
    ASSERT_TRUE(DriveUntil(link, [&] {
        waits.clear();
        for (const LinkEvent& event : events) {
            if (event.phase == LinkPhase::WaitingToRetry) waits.push_back(event.retryIn);
        }
        return waits.size() == 3;
    }));
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms, 1000ms}));
}

// How long the TNC stand-in stays away: 20 s, as a TNC restarted in the middle of a pass
// is; QAV1_LINK_OUTAGE_SECONDS makes it shorter for a quick run. The waits do not grow with
// the outage, so its length changes nothing but the test's duration.
std::chrono::seconds OutageLength()
{
    const char* given = std::getenv("QAV1_LINK_OUTAGE_SECONDS");
    return std::chrono::seconds(given != nullptr ? std::atoi(given) : 20);
}

// A TNC that goes away for a long outage and comes back: its first frame after the return
// is decoded within 2 s of the server listening again.
TEST(LiveLinkTest, IsBackWithinTwoSecondsAfterALongOutage)
{
    const std::uint16_t port = RefusingPort();
    DecoderState state;
    TableSink table(state.records, {});
    LiveLink link(state, table, LinkAddress{"127.0.0.1", port}, LinkOptions{}, {});
    link.Start();
    {
        KissTestServer before({ServedConnection{BeaconAt(1), ConnectionEnd::Close}}, 7, port);
        ASSERT_TRUE(DriveUntil(link, [&] { return state.records.Count() == 1 && link.Phase() != LinkPhase::Connected; }));
    }
    const auto away = std::chrono::steady_clock::now();
    const auto drive = [&link](std::chrono::steady_clock::time_point until) {
        while (std::chrono::steady_clock::now() < until) {
            const LinkWait wait = link.NextWait();
            pollfd ready{.fd = wait.descriptor, .events = static_cast<short>(wait.writable ? POLLOUT : POLLIN), .revents = 0};
            ::poll(&ready, 1, static_cast<int>(std::min(wait.atMost, 50ms).count()));
            link.Advance({});
        }
    };
    drive(away + OutageLength());
    EXPECT_NE(link.Phase(), LinkPhase::Connected);
    EXPECT_EQ(link.Totals().connections, 1u);
    KissTestServer after({ServedConnection{BeaconAt(2), ConnectionEnd::HoldOpen}}, 8, port);
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(DriveUntil(link, [&] { return state.records.Count() == 2; }));
    EXPECT_LE(std::chrono::steady_clock::now() - back, 2s);
    link.Stop({});
    EXPECT_EQ(Clocks(state.records), (std::vector<std::int32_t>{1, 2}));
}

struct KissNoteCase {
    const char* name;
    Bytes served;
    const char* note;  // the words before the address; none: nothing is told
};

void PrintTo(const KissNoteCase& c, std::ostream* os) { *os << c.name; }

class KissNoteTest : public testing::TestWithParam<KissNoteCase> {};

// A connection that brings no KISS frame is told once, however long it lasts: bytes that
// are not KISS, or none at all (Dire Wolf's AGW port sends nothing until asked). One with
// a KISS frame is not.
TEST_P(KissNoteTest, IsToldOnceWhenNoKissFrameComes)
{
    const KissNoteCase& c = GetParam();
    KissTestServer server({ServedConnection{c.served, ConnectionEnd::HoldOpen}}, 12);
    DecoderState state;
    TableSink table(state.records, {});
    std::vector<std::string> notes;
    LiveLink link(state, table, LinkAddress{"127.0.0.1", server.Port()}, LinkOptions{.noKissFrameAfter = 100ms},
                  LiveLink::Hooks{.record = {}, .changed = {}, .note = [&notes](const std::string& note) {
                                      notes.push_back(note);
                                  }});
    link.Start();
    ASSERT_TRUE(DriveUntil(link, [&] { return link.Totals().bytesReceived == c.served.size(); }));
    // Five times the time after which the note is due.
    const auto late = std::chrono::steady_clock::now() + 500ms;
    ASSERT_TRUE(DriveUntil(link, [&] { return std::chrono::steady_clock::now() >= late; }));
    link.Stop({});
    ASSERT_EQ(notes.size(), c.note != nullptr ? 1u : 0u);
    if (c.note != nullptr) {
        EXPECT_EQ(notes.front(), c.note + std::string(" in 1 s from 127.0.0.1:") + std::to_string(server.Port()) +
                                     ": is this the TNC's KISS port? (Dire Wolf serves KISS on 8001, AGW on 8000)");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Connections, KissNoteTest,
    testing::Values(
        // An AGW answer's header: no FEND anywhere.
        KissNoteCase{"AgwBytes", Bytes{0x00, 0x00, 0x00, 0x00, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                     "no KISS frame"},
        // FENDs around bytes that are no KISS command (a text line's "H").
        KissNoteCase{"FendsAroundText", Bytes{0xC0, 'H', 'e', 'l', 'l', 'o', 0xC0, 0xC0, 'x', 0xC0}, "no KISS frame"},
        KissNoteCase{"NothingAtAll", Bytes{}, "nothing received"},
        KissNoteCase{"ABeacon", BeaconAt(3), nullptr},
        // A data frame on the TNC's second port (type byte 0x10), as Dire Wolf passes on channel 1.
        KissNoteCase{"AnotherStationsFrame", KissFrame(Join({Bytes{0x10}, Bytes(40, 0x55)})), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A host name whose lookup takes long holds up neither the start of the link nor its
// stop: the lookup goes on alone, and the link is told when it is done.
TEST(LiveLinkTest, ASlowLookupBlocksNeitherStartNorStop)
{
    KissTestServer server({ServedConnection{BeaconAt(4), ConnectionEnd::HoldOpen}}, 13);
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int lookups = 0;
        int finished = 0;
    };
    auto gate = std::make_shared<Gate>();
    const HostResolver slow = [gate](const std::string& host, const std::string& port, addrinfo** found) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        ++gate->lookups;
        gate->changed.notify_all();
        // Released by the test, or given up after 2 s as a slow resolver would answer.
        gate->changed.wait_for(lock, 2s, [&] { return gate->open; });
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, found);
        ++gate->finished;
        gate->changed.notify_all();
        return status;
    };
    DecoderState state;
    TableSink table(state.records, {});
    {
        LiveLink stopped(state, table, LinkAddress{"127.0.0.1", server.Port()}, LinkOptions{.resolver = slow}, {});
        stopped.Start();
        EXPECT_EQ(stopped.Phase(), LinkPhase::Connecting);
        stopped.Stop({});
        const std::lock_guard<std::mutex> lock(gate->mutex);
        EXPECT_EQ(gate->finished, 0) << "the stop waited for the lookup";
    }
    LiveLink link(state, table, LinkAddress{"127.0.0.1", server.Port()}, LinkOptions{.resolver = slow}, {});
    link.Start();
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        EXPECT_EQ(gate->finished, 0) << "the start waited for the lookup";
        ASSERT_TRUE(gate->changed.wait_for(lock, 10s, [&] { return gate->lookups == 2; }));
        gate->open = true;
        gate->changed.notify_all();
    }
    ASSERT_TRUE(DriveUntil(link, [&] { return state.records.Count() == 1; }));
    link.Stop({});
    EXPECT_EQ(Clocks(state.records), (std::vector<std::int32_t>{4}));
}

}  // namespace
}  // namespace qav1
