#pragma once

#include "decode_session.h"

#include <chrono>

namespace qav1 {

// The command's one handling of signals. Every signal whose default action ends the process
// and that can come from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1,
// SIGALRM, ...) removes the temporary files of the exports being written, then ends the
// process by the same signal, as its default action does: at once, even in the middle of
// a read or a write that waits. While a capture is followed, SIGINT, SIGTERM and SIGHUP
// instead ask the following to finish: the signal is noted, and the follow loop, which
// waits for a request between its looks (WaitForRequest), finishes cleanly. A signal the
// command was started to ignore (nohup's SIGHUP) stays ignored. SIGXFSZ is ignored, so
// that a write past the file size limit fails with "File too large" and is reported like
// any other failed write.
class InterruptRequests final : public FollowStop {
public:
    enum class Mode { Decoding, Following };

    explicit InterruptRequests(Mode mode);
    ~InterruptRequests() override;
    InterruptRequests(const InterruptRequests&) = delete;
    InterruptRequests& operator=(const InterruptRequests&) = delete;

    // A request to finish came (only while following).
    bool Requested() const;

    // Waits at most the given time for a request; true when one came (now or before).
    bool WaitForRequest(std::chrono::milliseconds atMost) override;

    // The same wait, which also ends as soon as the descriptor (unless -1) is ready to
    // read, or with `writable` to write.
    bool WaitForRequestOr(int descriptor, bool writable, std::chrono::milliseconds atMost);
};

}  // namespace qav1
