#pragma once

#include <array>
#include <csignal>
#include <signal.h>  // sigaction

namespace segue {

// What InterruptGuard::throwIfCaught throws: the signal that came.
struct Interrupted {
    int signal;
};

// While alive, SIGINT, SIGTERM and SIGHUP only set a flag, which the frame loop checks between
// frames, so that the temporary file is removed before the process ends. A signal ignored
// when segue started stays ignored: under nohup the terminal closing does not end the run.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Throws Interrupted if one of the signals came since the guard was made.
    static void throwIfCaught();

private:
    // Ctrl-C, a polite kill, and the terminal going away.
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> previous_ = {};
    std::array<bool, 3> caught_ = {};
};

// Ends the process as the signal would have ended it, had no guard caught it: its
// default action restored, the signal raised again.
void endBySignal(int signal);

}  // namespace segue
