#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qav1 {

// The width of the terminal on file descriptor fd: what the terminal says, else the
// COLUMNS text (columnsVariable, may be null), else 80.
int TerminalColumns(int fd, const char* columnsVariable);

// Whether a progress bar is drawn on terminalFd: only on a terminal, and not on the
// terminal that the export itself goes to (exportFd; -1 when it goes to a file), where its
// lines would land in the middle of the export.
bool ProgressBarWanted(int terminalFd, int exportFd);

// One line of progress, "pass1.kss: reading [#####.....]  50%", that fits columns - 1
// characters (the last column would wrap on many terminals): the bar shrinks first, then
// the label loses its start, then label and bar go. The label is UTF-8, counted and cut by
// whole characters (a byte that is not UTF-8 counts as one). fraction is 0..1, or nothing when the
// phase cannot say how far it has come.
std::string ProgressLine(std::string_view label, std::string_view phase, std::optional<double> fraction,
                         int columns);

// A one-line progress bar on a terminal, redrawn at most every 100 ms; it appears only
// once a capture has taken that long, so short captures leave no trace. A run goes
// through phases (reading the capture, writing the export), each shown by its name.
class ProgressBar {
public:
    ProgressBar(int terminalFd, std::string label, std::uint64_t totalBytes);
    ~ProgressBar() { Clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Called after every reader step; looks at the clock only every few hundred steps.
    void Update(std::uint64_t done);

    // Starts the next phase, of total units, or of no known size; shown at once when
    // the bar is on screen already.
    void BeginPhase(std::string phase, std::optional<std::uint64_t> total);

    // Removes the bar from the terminal.
    void Clear();

private:
    void Draw();

    void Show(const std::string& text);

    int terminal_;
    std::string label_;
    std::string phase_ = "reading";
    std::optional<std::uint64_t> total_;
    std::uint64_t done_ = 0;
    std::uint32_t stepsSinceLook_ = 0;
    std::chrono::steady_clock::time_point lastDraw_;
    bool shown_ = false;
};

}  // namespace qav1
