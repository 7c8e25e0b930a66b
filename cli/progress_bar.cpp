#include "progress_bar.h"

#include <algorithm>

namespace qav1 {

namespace {

constexpr std::uint32_t kStepsPerLook = 256;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 40;

}  // namespace

ProgressBar::ProgressBar(std::FILE* terminal, std::string label, std::uint64_t totalBytes)
    : terminal_(terminal), label_(std::move(label)), totalBytes_(totalBytes),
      lastDraw_(std::chrono::steady_clock::now())
{
}

void ProgressBar::Update(std::uint64_t bytesDone)
{
    if (++stepsSinceLook_ < kStepsPerLook) return;
    stepsSinceLook_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    Draw(bytesDone);
}

void ProgressBar::Draw(std::uint64_t bytesDone)
{
    if (totalBytes_ == 0) return;
    const double fraction = std::min(1.0, static_cast<double>(bytesDone) / static_cast<double>(totalBytes_));
    const int filled = static_cast<int>(fraction * kBarWidth);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(terminal_, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), static_cast<int>(fraction * 100));
    std::fflush(terminal_);
    shown_ = true;
}

void ProgressBar::Clear()
{
    if (!shown_) return;
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    shown_ = false;
}

}  // namespace qav1
