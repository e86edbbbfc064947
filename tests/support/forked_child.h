#pragma once
// Runs a piece of the test in a forked child of the test process, for what
// must not touch the test process itself: a lowered resource limit, another
// user id. The child runs only the calling thread, so the body keeps to
// plain calls (no pool, no bus). Every wait has a deadline.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tavin::test {

struct Forked_result {
    // 0 when the body returned, 2 when it threw, -1 when the child was
    // killed at the deadline or died of a signal.
    int exit_code = -1;
    // What the body returned, or the text of what it threw.
    std::string out;
};

Forked_result run_forked(const std::function<std::string()>& body,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

struct User_ids {
    uid_t uid;
    gid_t gid;
};

// An unprivileged user ("nobody") that this process may switch a child to;
// none when the process is not root or no such user exists.
std::optional<User_ids> unprivileged_user();

// In a child: drops to the user for good. False when that failed.
bool become(const User_ids& user);

} // namespace tavin::test
