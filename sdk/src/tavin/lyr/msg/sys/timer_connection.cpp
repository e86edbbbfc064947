/*
 * Keeps at most one tick connection, held in a private struct.
 */
#include "tavin/lyr/msg/sys/timer_connection.h"

#include <boost/signals2/connection.hpp>

#include "tavin/core/exception.h"
#include "tavin/util/period_timer.h"

namespace tavin::lyr::msg::sys {

struct Timer_connection::Impl {
    boost::signals2::scoped_connection connection;
};

Timer_connection::Timer_connection() : impl_(std::make_unique<Impl>()) {}

// Defaulted here because the unique_ptr needs the complete Impl to delete it.
Timer_connection::~Timer_connection() = default;

void Timer_connection::connect(const std::shared_ptr<util::Period_timer>& timer, Slot slot) {
    // The new connection is made before the assignment ends the old one, so a throw leaves the old
    // one in place.
    impl_->connection = check_pointer(timer)->signal().connect(std::move(slot));
}

void Timer_connection::disconnect() { impl_->connection.disconnect(); }

bool Timer_connection::connected() const { return impl_->connection.connected(); }

} // namespace tavin::lyr::msg::sys
