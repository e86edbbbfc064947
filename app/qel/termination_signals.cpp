/*
 * Blocks the two signals through the thread's mask and collects them one at a time with sigwait.
 * Both calls return their error number directly, so errno is not consulted.
 */
#include "termination_signals.h"

#include <pthread.h>

#include <cerrno>
#include <system_error>

namespace tavin::app::qel {

Termination_signals::Termination_signals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    if (const int error = pthread_sigmask(SIG_BLOCK, &signals_, nullptr); error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_sigmask");
}

int Termination_signals::wait() const {
    for (;;) {
        int signal = 0;
        const int error = sigwait(&signals_, &signal);
        if (error == 0) return signal;
        // An interrupted wait starts over; other errors are thrown.
        if (error != EINTR) throw std::system_error(error, std::generic_category(), "sigwait");
    }
}

} // namespace tavin::app::qel
