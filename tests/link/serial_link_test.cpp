// A live link on a serial device: a pseudo-terminal pair made by the test stands for the
// TNC, its other end written by the test. The device is read in raw mode whatever mode it
// was left in, nothing goes back to the TNC, its settings come back at the end, a device
// that goes away is opened again when it is back, and what is no terminal is refused.
// Every beacon gets the time it arrived, and the recording keeps it.

#include "decode_run.h"
#include "frame_builder.h"
#include "live_link.h"
#include "record_sink.h"
#include "timestamp_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

using namespace std::chrono_literals;
using testsupport::BeaconFrameBuilder;
using testsupport::Join;
using Bytes = std::vector<std::uint8_t>;

bool DriveUntil(LiveLink& link, const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        const LinkWait wait = link.NextWait();
        pollfd ready{.fd = wait.descriptor, .events = static_cast<short>(wait.writable ? POLLOUT : POLLIN), .revents = 0};
        ::poll(&ready, 1, static_cast<int>(std::min(wait.atMost, std::chrono::milliseconds(20)).count()));
        link.Advance({});
    }
    return true;
}

std::uint64_t NowMs()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

Bytes BeaconAt(std::int32_t clock) { return BeaconFrameBuilder().S32(29, clock).Kiss(); }

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// A pseudo-terminal pair in the kernel's default terminal mode (echo, canonical input), as
// a freshly plugged device is: the test writes the TNC's bytes into the master.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
    }
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& Path() const { return path_; }
    bool Opened() const { return master_ >= 0; }

    void Write(const Bytes& bytes) const
    {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Bytes the link sent back towards the TNC (an echo): none may come.
    std::size_t BytesSentBack() const
    {
        std::size_t count = 0;
        std::uint8_t buffer[512];
        pollfd ready{.fd = master_, .events = POLLIN, .revents = 0};
        while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) break;
            count += static_cast<std::size_t>(got);
        }
        return count;
    }

    // The settings of the device as a program that opens it finds them.
    termios Settings() const
    {
        termios settings{};
        ::tcgetattr(slave_, &settings);
        return settings;
    }

    void Close()
    {
        for (int* end : {&master_, &slave_}) {
            if (*end >= 0) ::close(*end);
            *end = -1;
        }
    }

private:
    int master_ = -1;
    int slave_ = -1;  // kept open by the test, as a TNC's device stays there
    std::string path_;
};

bool SameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

struct StampCase {
    const char* name;
    std::vector<Bytes> writes;  // each written once the link has read the one before
    std::optional<std::uint64_t> heard;  // gr-satellites' time; none: the link's own
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class ArrivalTimeTest : public testing::TestWithParam<StampCase> {};

// The reception time of a beacon read from a device: gr-satellites' time where its stamp
// comes right before, else the time the closing FEND was read, which lies between the last
// write and the record. The stamped recording, decoded later, gives the same times.
TEST_P(ArrivalTimeTest, EveryBeaconGetsATimeAndTheRecordingKeepsIt)
{
    const StampCase& c = GetParam();
    PseudoTerminal tnc;
    ASSERT_TRUE(tnc.Opened());
    DecoderState state;
    TableSink table(state.records, {});
    Bytes recording;
    LiveLink link(state, table, LinkAddress{.host = {}, .port = 0, .device = tnc.Path(), .baud = 9600}, LinkOptions{},
                  LiveLink::Hooks{.record =
                                      [&recording](std::span<const std::uint8_t> bytes) {
                                          recording.insert(recording.end(), bytes.begin(), bytes.end());
                                          return true;
                                      },
                                  .changed = {},
                                  .note = {}});
    link.Start();
    ASSERT_TRUE(DriveUntil(link, [&] { return link.Phase() == LinkPhase::Connected; }));
    std::uint64_t sent = 0;
    std::uint64_t lastWrite = 0;
    for (const Bytes& write : c.writes) {
        // The clock moves on first, so that a time taken at an earlier read is earlier.
        const std::uint64_t read = NowMs();
        ASSERT_TRUE(DriveUntil(link, [&] { return NowMs() > read + 1; }));
        lastWrite = NowMs();
        tnc.Write(write);
        sent += write.size();
        ASSERT_TRUE(DriveUntil(link, [&] { return link.Totals().bytesReceived == sent; }));
    }
    ASSERT_TRUE(DriveUntil(link, [&] { return state.records.Count() == 1; }));
    const std::uint64_t decoded = NowMs();
    link.Stop({});

    Bytes written;
    for (const Bytes& write : c.writes) written.insert(written.end(), write.begin(), write.end());
    const std::optional<std::uint64_t> time = ReceptionTime(state.records.Slot(1));
    ASSERT_TRUE(time.has_value());
    if (c.heard) {
        EXPECT_EQ(*time, *c.heard);
        EXPECT_EQ(recording, written);  // nothing added where the time came with the frame
    } else {
        EXPECT_GE(*time, lastWrite);
        EXPECT_LE(*time, decoded);
        EXPECT_EQ(recording, Join({TimestampFrameBytes(*time), written}));
    }
    const std::string recorded = testing::TempDir() + "qav1-serial-recording-" + std::to_string(::getpid()) + ".kss";
    std::FILE* file = std::fopen(recorded.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(recording.data(), 1, recording.size(), file);
    std::fclose(file);
    DecoderState again;
    const RunResult result = DecodeRun(again, recorded, {}, ExportStep{}, {});
    std::remove(recorded.c_str());
    ASSERT_EQ(result.recordCount, 1u);
    EXPECT_EQ(ReceptionTime(again.records.Slot(1)), time);
    EXPECT_EQ(tnc.BytesSentBack(), 0u);
}

// 1683099536077 ms since 1970, as gr-satellites writes it before a frame.
const Bytes kStamp{0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0xC0};

INSTANTIATE_TEST_SUITE_P(
    Frames, ArrivalTimeTest,
    testing::Values(StampCase{"WithoutAStamp", {BeaconAt(1)}, std::nullopt},
                    StampCase{"WithGrSatellitesStamp", {Join({kStamp, BeaconAt(2)})}, 1683099536077},
                    // The closing FEND comes in a later read: the time is that read's.
                    StampCase{"SplitAcrossReads",
                              {Slice(BeaconAt(3), 0, 120), Slice(BeaconAt(3), 120, BeaconAt(3).size())},
                              std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A device left in the default terminal mode (echo on, canonical input, which would hold
// frames back until a newline and send them back to the TNC): every frame arrives, nothing
// is sent back, and the settings are as they were once the link has ended.
TEST(SerialLinkTest, ADeviceInTheDefaultModeIsReadRawAndRestored)
{
    PseudoTerminal tnc;
    ASSERT_TRUE(tnc.Opened());
    const termios before = tnc.Settings();
    ASSERT_NE(before.c_lflag & ECHO, 0u) << "the pseudo-terminal does not start in the default mode";
    DecoderState state;
    TableSink table(state.records, {});
    {
        LiveLink link(state, table, LinkAddress{.host = {}, .port = 0, .device = tnc.Path(), .baud = 19200},
                      LinkOptions{}, {});
        link.Start();
        ASSERT_TRUE(DriveUntil(link, [&] { return link.Phase() == LinkPhase::Connected; }));
        const termios raw = tnc.Settings();
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
        EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(raw.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_EQ(::cfgetispeed(&raw), static_cast<speed_t>(B19200));
        // A frame at a time: the test both writes and reads, and a full buffer would hold it.
        std::uint64_t sent = 0;
        for (int k = 1; k <= 20; ++k) {
            tnc.Write(BeaconAt(k));
            sent += BeaconAt(k).size();
            ASSERT_TRUE(DriveUntil(link, [&] { return link.Totals().bytesReceived == sent; }));
        }
        ASSERT_TRUE(DriveUntil(link, [&] { return state.records.Count() == 20; }));
        link.Stop({});
    }
    EXPECT_EQ(tnc.BytesSentBack(), 0u);
    EXPECT_TRUE(SameSettings(tnc.Settings(), before));
}

// A device that goes away (the TNC's pseudo-terminal closed, a USB adapter unplugged) is
// a drop; once a device is at the path again, the link reads it.
TEST(SerialLinkTest, ADeviceThatComesBackIsReadAgain)
{
    const std::string path = testing::TempDir() + "qav1-kisstnc-" + std::to_string(::getpid());
    auto first = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(first->Opened());
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(first->Path().c_str(), path.c_str()), 0);
    DecoderState state;
    TableSink table(state.records, {});
    std::vector<LinkEvent> events;
    LiveLink link(state, table, LinkAddress{.host = {}, .port = 0, .device = path, .baud = 9600},
                  LinkOptions{.firstRetryWait = 20ms},
                  LiveLink::Hooks{.record = {}, .changed = [&events](const LinkEvent& event) { events.push_back(event); },
                                  .note = {}});
    link.Start();
    ASSERT_TRUE(DriveUntil(link, [&] { return link.Phase() == LinkPhase::Connected; }));
    first->Write(BeaconAt(1));
    ASSERT_TRUE(DriveUntil(link, [&] { return state.records.Count() == 1; }));
    first.reset();
    ASSERT_TRUE(DriveUntil(link, [&] { return link.Phase() == LinkPhase::WaitingToRetry; }));

    PseudoTerminal second;
    ASSERT_TRUE(second.Opened());
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(second.Path().c_str(), path.c_str()), 0);
    ASSERT_TRUE(DriveUntil(link, [&] { return link.Totals().connections == 2 && link.Phase() == LinkPhase::Connected; }));
    second.Write(BeaconAt(2));
    ASSERT_TRUE(DriveUntil(link, [&] { return state.records.Count() == 2; }));
    link.Stop({});
    ::unlink(path.c_str());
    EXPECT_EQ(state.records.Slot(2).fcpuRtcSeconds, 2);
}

struct RefusedCase {
    const char* name;
    std::function<std::string(const std::string& folder)> make;  // makes the path, gives it
    const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedDeviceTest : public testing::TestWithParam<RefusedCase> {};

// What is no terminal is refused at once with the reason, and never tried again.
TEST_P(RefusedDeviceTest, IsRefusedWithTheReason)
{
    const RefusedCase& c = GetParam();
    const std::string folder = testing::TempDir() + "qav1-refused-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0700);
    const std::string path = c.make(folder);
    DecoderState state;
    TableSink table(state.records, {});
    std::vector<LinkEvent> events;
    LiveLink link(state, table, LinkAddress{.host = {}, .port = 0, .device = path, .baud = 9600}, LinkOptions{},
                  LiveLink::Hooks{.record = {}, .changed = [&events](const LinkEvent& event) { events.push_back(event); },
                                  .note = {}});
    link.Start();
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
    EXPECT_EQ(link.Phase(), LinkPhase::Ended);
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.back().refused);
    EXPECT_EQ(events.back().reason, c.reason);
    EXPECT_EQ(link.Totals().connections, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedDeviceTest,
    testing::Values(RefusedCase{"AFile",
                                [](const std::string& folder) {
                                    const std::string path = folder + "/capture.kss";
                                    std::fclose(std::fopen(path.c_str(), "wb"));
                                    return path;
                                },
                                "not a serial device: a file is read with --follow, a TNC's serial port with --connect"},
                    RefusedCase{"AFifo",
                                [](const std::string& folder) {
                                    const std::string path = folder + "/pipe";
                                    ::mkfifo(path.c_str(), 0600);
                                    return path;
                                },
                                "not a serial device: a FIFO is read with --follow, a TNC's serial port with --connect"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
