#pragma once

namespace qav1 {

// Marks the window as reading a capture for as long as it lives: the window's commands
// share one flag, and an "Open", a drop or a tool window that comes through the read's
// events waits or starts nothing while it is set. Marks nest: each gives back the state
// it found.
class ReadingMark {
public:
    explicit ReadingMark(bool& reading) : reading_(reading), before_(reading) { reading_ = true; }
    ~ReadingMark() { reading_ = before_; }
    ReadingMark(const ReadingMark&) = delete;
    ReadingMark& operator=(const ReadingMark&) = delete;

private:
    bool& reading_;
    bool before_;
};

}  // namespace qav1
