/*
 * Turns a signal into an exception at a point the caller picks: the handler only stores the
 * signal's number, throwIfCaught throws it, and the destructor puts the earlier actions back.
 */
#include "tools/segue/base/interrupt_guard.h"

namespace segue {

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void noteSignal(int signal) { caughtSignal = signal; }

}  // namespace

InterruptGuard::InterruptGuard() {
    caughtSignal = 0;
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], nullptr, &previous_[i]);
        // The earlier action is read before it is replaced; an ignored signal gets no handler and
        // nothing to restore.
        caught_[i] = previous_[i].sa_handler != SIG_IGN;
        if (caught_[i]) sigaction(kSignals[i], &action, nullptr);
    }
}

InterruptGuard::~InterruptGuard() {
    for (size_t i = 0; i < kSignals.size(); ++i)
        if (caught_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
}

void InterruptGuard::throwIfCaught() {
    if (caughtSignal != 0) throw Interrupted{caughtSignal};
}

void endBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace segue
