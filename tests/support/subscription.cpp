/*
 * Provokes and listens in turns; each line read starts a new half-second wait, and lines without
 * the echo are consumed.
 */
#include "support/subscription.h"

#include <chrono>
#include <string>

namespace tavin::test {

bool await_subscription(Child_process& subscriber, const std::function<void()>& provoke, std::string_view echo) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        provoke();
        while (const auto line = subscriber.read_line(std::chrono::milliseconds(500)))
            if (line->find(echo) != std::string::npos) return true;
    }
    return false;
}

} // namespace tavin::test
