#pragma once
// Waiting until a subscriber peer is subscribed. A subscription reaches the
// publisher some time after the subscriber's handshake, and what is
// published before it is lost: a subscriber counts as subscribed once
// something it caused has come back to it.

#include <functional>
#include <string_view>

#include "support/child_process.h"

namespace tavin::test {

// Calls `provoke` (which makes the publisher publish) until a line the
// subscriber prints holds `echo`: up to 20 times, each followed by half a
// second of the subscriber's lines. Whether one did.
bool await_subscription(Child_process& subscriber, const std::function<void()>& provoke, std::string_view echo);

} // namespace tavin::test
