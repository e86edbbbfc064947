#pragma once
// Keeps the process's thread pool for a test fixture and, declared before
// the fixture's members that may hold the pool (so it goes after them),
// waits until nothing else holds it before letting go: the pool then goes
// on the test's thread. An object that a pool thread lets go of is
// destroyed on that thread and drops its own pool reference last, after
// weak references to it have expired; were that the pool's last owner, the
// pool would go on one of its own threads, logging, while the process exits.

#include <memory>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"

namespace tavin::test {

class Pool_keeper {
public:
    Pool_keeper() : pool_(ext::bst::asio::Io_service_context_singleton::instance()) {}
    Pool_keeper(const Pool_keeper&) = delete;
    Pool_keeper& operator=(const Pool_keeper&) = delete;
    ~Pool_keeper() { EXPECT_TRUE(owners_at_most(pool_, 1)) << "something still holds the thread pool"; }

private:
    std::shared_ptr<ext::bst::asio::Io_service_context> pool_;
};

} // namespace tavin::test
