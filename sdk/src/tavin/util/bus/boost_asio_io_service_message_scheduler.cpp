/*
 * Hands type-erased deliveries to the io_context of the shared pool, which the constructor fetches
 * once and every later post reuses.
 */
#include "tavin/util/bus/boost_asio_io_service_message_scheduler.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "tavin/core/exception.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"

namespace tavin::util::bus {

Boost_asio_io_service_message_scheduler::Boost_asio_io_service_message_scheduler()
    : pool_(check_pointer(ext::bst::asio::Io_service_context_singleton::instance())) {}

Boost_asio_io_service_message_scheduler::~Boost_asio_io_service_message_scheduler() = default;

void Boost_asio_io_service_message_scheduler::post(std::function<void()> handler) {
    // Unlike dispatch, post never runs the handler inside this call, even on a pool thread, so
    // sends from a receiver do not nest.
    boost::asio::post(pool_->io_context(), std::move(handler));
}

} // namespace tavin::util::bus
