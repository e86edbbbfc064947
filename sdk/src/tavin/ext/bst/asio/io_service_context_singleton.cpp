/*
 * Shares one thread pool across the process through a single slot, building it on demand.
 */
#include "tavin/ext/bst/asio/io_service_context_singleton.h"

#include "tavin/core/singleton_slot.h"
#include "tavin/ext/bst/asio/io_service_context.h"

namespace tavin::ext::bst::asio {
namespace {

constexpr std::uint32_t initial_minimum_threads = 10;

// Constant-initialized, so instance() and peek() can be called from other files' static
// initializers, whatever their order.
constinit Singleton_slot<Io_service_context> slot;

} // namespace

std::shared_ptr<Io_service_context> Io_service_context_singleton::instance() {
    return slot.instance([] { return std::make_shared<Io_service_context>(initial_minimum_threads); });
}

std::shared_ptr<Io_service_context> Io_service_context_singleton::peek() { return slot.peek(); }

} // namespace tavin::ext::bst::asio
