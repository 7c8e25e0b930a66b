/*
 * Opens a TNC's serial device for reading, puts it into raw mode at one of a fixed list of speeds,
 * and hands the descriptor to the link as an open step. Begin first undoes whatever an earlier
 * attempt set up, so Continue simply repeats it; Wait asks for no descriptor and Cancel does
 * nothing. A second descriptor duplicated onto the device keeps the settings found before raw
 * mode, and StreamClosed, also run by the destructor, writes them back through it and closes it.
 * An unlisted speed or a path that is no terminal is refused, while other errors only fail the
 * attempt.
 */
#include "serial_source.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace qav1 {
namespace {

struct Speed {
    std::uint32_t baud;
    speed_t code;
};

// The only speeds accepted: 9600 maps to B9600, while 14400 has no entry, so SpeedCode gives
// nullopt and Begin refuses the address.
constexpr std::array kSpeeds{
    Speed{1200, B1200},     Speed{2400, B2400},     Speed{4800, B4800},     Speed{9600, B9600},
    Speed{19200, B19200},   Speed{38400, B38400},   Speed{57600, B57600},   Speed{115200, B115200},
    Speed{230400, B230400}, Speed{460800, B460800}, Speed{921600, B921600},
};

// A linear search of kSpeeds; IsSerialSpeed asks the same table, so the two always agree on what
// is accepted.
std::optional<speed_t> SpeedCode(std::uint32_t baud)
{
    for (const Speed& speed : kSpeeds) {
        if (speed.baud == baud) return speed.code;
    }
    return std::nullopt;
}

// Every failure carries descriptor -1, so the caller never receives a descriptor with a failed or
// refused step.
SourceStep Failure(SourceStep::State state, std::string reason)
{
    return SourceStep{.state = state, .descriptor = -1, .reason = std::move(reason)};
}

class SerialSource final : public LinkSource {
public:
    explicit SerialSource(LinkAddress address) : address_(std::move(address)) {}
    ~SerialSource() override { StreamClosed(); }

    SourceStep Begin() override;
    SourceStep Continue() override { return Begin(); }
    LinkWait Wait() const override { return LinkWait{}; }
    void Cancel() override {}
    void StreamClosed() override;

private:
    LinkAddress address_;
    int restore_ = -1;  // a descriptor of its own on the device, to put its settings back
    // The settings read before raw mode was set, written back through restore_ by StreamClosed.
    termios saved_{};
};

SourceStep SerialSource::Begin()
{
    // A second Begin on the same source puts the earlier settings back and releases the earlier
    // duplicate before taking a new one.
    StreamClosed();
    const std::optional<speed_t> speed = SpeedCode(address_.baud);
    // Refused rather than Failed, since no later attempt can make an unlisted speed work.
    if (!speed) return Failure(SourceStep::State::Refused, "a serial device cannot be set to " + std::to_string(address_.baud) + " baud");
    // Read only: nothing is ever sent to the TNC. Not as the controlling terminal, and
    // without waiting for a modem's carrier.
    const int descriptor = ::open(address_.device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        // Gone (unplugged) or not ready: tried again. Anything else is told as it is, and tried again too.
        return Failure(SourceStep::State::Failed, std::strerror(error));
    }
    // A file or FIFO opens without error but has no terminal settings; fstat serves only to name
    // which kind the message reports.
    if (!::isatty(descriptor)) {
        struct stat status {};
        ::fstat(descriptor, &status);
        ::close(descriptor);
        const char* what = S_ISREG(status.st_mode) ? "a file" : S_ISFIFO(status.st_mode) ? "a FIFO" : "this";
        return Failure(SourceStep::State::Refused, std::string("not a serial device: ") + what +
                                                       " is read with --follow, a TNC's serial port with --connect");
    }
    termios settings{};
    if (::tcgetattr(descriptor, &settings) != 0) {
        const int error = errno;
        ::close(descriptor);
        return Failure(SourceStep::State::Failed, std::strerror(error));
    }
    // cfmakeraw turns off echo, canonical input and byte translation; the flags then ask for one
    // stop bit, no parity, no hardware flow control, 8 data bits, modem lines ignored and the
    // receiver enabled.
    termios raw = settings;
    ::cfmakeraw(&raw);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    raw.c_cflag |= CS8 | CLOCAL | CREAD;
    // VMIN 1 and VTIME 0 make a read return as soon as one byte is there.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // If the speed or the new settings cannot be applied, the settings found are written back
    // before the descriptor is closed.
    if (::cfsetspeed(&raw, *speed) != 0 || ::tcsetattr(descriptor, TCSANOW, &raw) != 0) {
        const int error = errno;
        ::tcsetattr(descriptor, TCSANOW, &settings);
        ::close(descriptor);
        return Failure(SourceStep::State::Failed, std::strerror(error));
    }
    // Kept apart from the stream's descriptor, so the settings can still be put back after the
    // link has closed its own copy.
    restore_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    saved_ = settings;
    return SourceStep{.state = SourceStep::State::Open, .descriptor = descriptor, .reason = {}};
}

void SerialSource::StreamClosed()
{
    if (restore_ < 0) return;
    // A device that went away takes its settings with it: nothing to put back then.
    ::tcsetattr(restore_, TCSANOW, &saved_);
    ::close(restore_);
    restore_ = -1;
}

}  // namespace

std::unique_ptr<LinkSource> MakeSerialSource(const LinkAddress& address)
{
    return std::make_unique<SerialSource>(address);
}

bool IsSerialSpeed(std::uint32_t baud) { return SpeedCode(baud).has_value(); }

}  // namespace qav1
