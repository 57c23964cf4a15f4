// SIGPIPE held back on the calling thread for the length of a write.
//
//     {
//         core::SigpipeHeld held;
//         ::send(fd, data, size, 0);   // a peer that is gone: EPIPE, and the program goes on
//     }
//
// A write to a pipe or socket whose other end is gone raises SIGPIPE on the writing thread,
// which ends the whole program unless the signal is blocked there. For writes made inside a
// library (which gives no MSG_NOSIGNAL of its own), the writing thread blocks SIGPIPE while the
// guard lives; a SIGPIPE raised meanwhile is taken back before the thread's mask is restored,
// so it is never delivered later. The process's own handling of SIGPIPE is left as it was.
#pragma once

#include <csignal>

namespace core {

class SigpipeHeld {
public:
    SigpipeHeld();
    ~SigpipeHeld();
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool pendingBefore_ = false;
};

}  // namespace core
