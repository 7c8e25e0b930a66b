#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qav1 {

// A one-line progress bar on a terminal, redrawn at most every 100 ms; it appears only
// once a capture has taken that long, so short captures leave no trace.
class ProgressBar {
public:
    ProgressBar(std::FILE* terminal, std::string label, std::uint64_t totalBytes);
    ~ProgressBar() { Clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Called after every reader step; looks at the clock only every few hundred steps.
    void Update(std::uint64_t bytesDone);

    // Removes the bar from the terminal.
    void Clear();

private:
    void Draw(std::uint64_t bytesDone);

    std::FILE* terminal_;
    std::string label_;
    std::uint64_t totalBytes_;
    std::uint32_t stepsSinceLook_ = 0;
    std::chrono::steady_clock::time_point lastDraw_;
    bool shown_ = false;
};

}  // namespace qav1
