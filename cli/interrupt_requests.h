#pragma once

#include "decode_session.h"

#include <chrono>

namespace qav1 {

// The command's one handling of the signals that ask it to finish: SIGINT, SIGTERM and
// SIGHUP. Instead of ending the process at once, which would leave an export's temporary
// file beside the export or cut a followed export short, the signal is noted. A decode
// asks Requested() at its yields, abandons (its temporary file is removed), and the
// command then ends by the same signal; a followed capture waits for a request between
// its looks (WaitForRequest) and finishes cleanly. A signal the command was started to
// ignore (nohup's SIGHUP) stays ignored.
class InterruptRequests final : public FollowStop {
public:
    InterruptRequests();
    ~InterruptRequests() override;
    InterruptRequests(const InterruptRequests&) = delete;
    InterruptRequests& operator=(const InterruptRequests&) = delete;

    bool Requested() const;

    // Waits at most the given time for a signal; true when one came (now or before).
    bool WaitForRequest(std::chrono::milliseconds atMost) override;

    // Ends the process by the signal that came, as its default action does.
    [[noreturn]] void EndByTheSignal() const;
};

}  // namespace qav1
