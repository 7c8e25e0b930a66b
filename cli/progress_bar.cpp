/*
 * Draws one line of progress on a terminal: ProgressLine fits label, phase, bar and percentage to
 * the width, and ProgressBar decides when to draw it. Update checks the clock only every 256 calls
 * and redraws at most every 100 ms, counted from construction, so nothing appears before then.
 * BeginPhase resets the count and total, and Clear, also run by the destructor, erases the line
 * only if one was drawn.
 */
#include "progress_bar.h"

#include "descriptor_device.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qav1 {

namespace {

constexpr std::uint32_t kStepsPerLook = 256;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kDefaultColumns = 80;
constexpr std::size_t kWidestBar = 40;
constexpr std::size_t kNarrowestBar = 10;
constexpr std::size_t kShortestLabel = 8;  // "..." and five characters of the name
constexpr std::string_view kElision = "...";

// Right-aligned in four characters: 0.05 gives "  5%", 0.42 " 42%", 1.0 "100%"; fractions outside
// 0..1 are clamped first.
std::string Percent(double fraction)
{
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    std::string text = std::to_string(percent) + '%';
    return std::string(4 - std::min<std::size_t>(text.size(), 4), ' ') + text;  // " 42%"
}

// Rounds down: 0.5 of width 10 fills 5, "[#####.....]", always width + 2 characters.
std::string Bar(double fraction, std::size_t width)
{
    const auto filled = static_cast<std::size_t>(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(width));
    return '[' + std::string(filled, '#') + std::string(width - filled, '.') + ']';
}

// Where each character of UTF-8 text begins: a lead byte and the continuation bytes that
// follow it make one character; any other byte is one of its own.
std::vector<std::size_t> CharacterStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte sets the most bytes to take, but only continuation bytes (10xxxxxx) are
        // taken, so a cut-short sequence ends early; "é" (C3 A9) is one start.
        const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
        std::size_t next = at + 1;
        while (next < at + length && next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        at = next;
    }
    return starts;
}

}  // namespace

bool ProgressBarWanted(int terminalFd, int exportFd)
{
    // If either fstat fails or the export goes to a file, the bar is drawn; only a character
    // device matching the terminal's device number turns it off.
    if (::isatty(terminalFd) == 0) return false;
    struct stat terminal {};
    struct stat exported {};
    if (exportFd < 0 || ::fstat(terminalFd, &terminal) != 0 || ::fstat(exportFd, &exported) != 0) return true;
    return !(S_ISCHR(exported.st_mode) && exported.st_rdev == terminal.st_rdev);
}

int TerminalColumns(int fd, const char* columnsVariable)
{
    winsize size{};
    // The size is asked at every call, so a resized window is followed; COLUMNS counts only when
    // it is all digits and above 0.
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (columnsVariable != nullptr) {
        const std::string_view text(columnsVariable);
        int columns = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), columns);
        if (error == std::errc() && end == text.data() + text.size() && columns > 0) return columns;
    }
    return kDefaultColumns;
}

std::string ProgressLine(std::string_view label, std::string_view phase, std::optional<double> fraction,
                         int columns)
{
    const std::vector<std::size_t> starts = CharacterStarts(label);
    const std::size_t labelWidth = starts.size();
    // A width of 1 or less leaves room 0, where only an empty line fits.
    const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
    const std::string percent = fraction ? ' ' + Percent(*fraction) : std::string();
    // Everything but the label and the bar: ": phase", " " before the bar, the percentage.
    const std::size_t fixed = 2 + phase.size() + (fraction ? 1 : 0) + percent.size();
    const std::size_t barFrame = 2;

    auto withBar = [&](std::string_view shownLabel, std::size_t barWidth) {
        std::string line = std::string(shownLabel) + ": " + std::string(phase);
        if (fraction) line += ' ' + Bar(*fraction, barWidth) + percent;
        return line;
    };
    const std::size_t barCost = fraction ? barFrame + kNarrowestBar : 0;
    // Example: label "pass1.kss" (9), phase "reading", fraction 0.5, 40 columns: room 39, fixed
    // 2+7+1+5 = 15, 9+15+12 fits, so the bar gets min(40, 39-9-15-2) = 13 and the line is exactly
    // 39 long.
    if (labelWidth + fixed + barCost <= room) {
        const std::size_t barWidth = fraction ? std::min(kWidestBar, room - labelWidth - fixed - barFrame) : 0;
        return withBar(label, barWidth);
    }
    if (kShortestLabel + fixed + barCost <= room) {
        // The whole label did not fit, so keep is below labelWidth. A 20-character label at room
        // 39: keep 39-15-12-3 = 9, its last nine characters after "...".
        const std::size_t keep = room - fixed - barCost - kElision.size();  // characters
        return withBar(std::string(kElision) + std::string(label.substr(starts[labelWidth - keep])), kNarrowestBar);
    }
    // Too narrow for the name: the phase and the percentage, or the percentage alone.
    std::string line = std::string(phase) + percent;
    if (line.size() <= room) return line;
    const std::string bare = fraction ? Percent(*fraction) : std::string();
    return bare.size() <= room ? bare : std::string();
}

ProgressBar::ProgressBar(int terminalFd, std::string label, std::uint64_t totalBytes)
    : terminal_(terminalFd), label_(std::move(label)), total_(totalBytes), lastDraw_(std::chrono::steady_clock::now())
{
}

void ProgressBar::Update(std::uint64_t done)
{
    if (++stepsSinceLook_ < kStepsPerLook) return;
    stepsSinceLook_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    done_ = done;
    Draw();
}

void ProgressBar::BeginPhase(std::string phase, std::optional<std::uint64_t> total)
{
    phase_ = std::move(phase);
    total_ = total;
    done_ = 0;
    if (shown_) Draw();
}

void ProgressBar::Draw()
{
    std::optional<double> fraction;
    // A total of 0 or none gives no fraction, and so no bar or percentage.
    if (total_ && *total_ > 0) fraction = static_cast<double>(done_) / static_cast<double>(*total_);
    const int columns = TerminalColumns(terminal_, std::getenv("COLUMNS"));
    // The line is cleared first, so a shorter line (or a narrower window) leaves no tail.
    Show("\r\033[K" + ProgressLine(label_, phase_, fraction, columns));
    shown_ = true;
}

void ProgressBar::Clear()
{
    if (!shown_) return;
    Show("\r\033[K");
    shown_ = false;
}

void ProgressBar::Show(const std::string& text)
{
    // A line that cannot be drawn is no reason to stop: the next one may be.
    WriteFully(terminal_, text.data(), text.size());
}

}  // namespace qav1
