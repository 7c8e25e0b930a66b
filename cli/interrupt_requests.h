#pragma once

namespace qav1 {

// Every signal whose default action ends the process and that can come from outside
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, ...): instead of ending the
// process at once, which would leave an export's temporary file beside the export, the
// handler removes the temporary files first, then ends the process by the same signal, as
// its default action does. It does so at once, even in the middle of a read or a write
// that waits. A signal the command was started to ignore (nohup's SIGHUP) stays ignored.
// SIGXFSZ is ignored, so that a write past the file size limit fails with "File too large"
// and is reported like any other failed write.
class InterruptRequests {
public:
    InterruptRequests();
    ~InterruptRequests();
    InterruptRequests(const InterruptRequests&) = delete;
    InterruptRequests& operator=(const InterruptRequests&) = delete;
};

}  // namespace qav1
