#pragma once

namespace qav1 {

// SIGINT, SIGTERM and SIGHUP while captures are decoded (not followed): instead of ending
// the process at once, which would leave an export's temporary file beside the export,
// the signal is noted; the run asks Requested() at its yields, abandons (its temporary
// file is removed), and the command then ends by the same signal.
class InterruptRequests {
public:
    InterruptRequests();
    ~InterruptRequests();
    InterruptRequests(const InterruptRequests&) = delete;
    InterruptRequests& operator=(const InterruptRequests&) = delete;

    bool Requested() const;

    // Ends the process by the signal that came, as its default action does.
    [[noreturn]] void EndByTheSignal() const;
};

}  // namespace qav1
