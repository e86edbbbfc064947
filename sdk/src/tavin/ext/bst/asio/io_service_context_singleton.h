#pragma once
// Accessor of the process thread pool (made with a minimum of 10 threads);
// Io_service_context::instance() hands out the same pool.

#include <memory>

namespace tavin::ext::bst::asio {

class Io_service_context;

class Io_service_context_singleton {
public:
    // The living pool, or a new one. Thread-safe.
    static std::shared_ptr<Io_service_context> instance();
    // The living pool, or an empty pointer; never creates one. Thread-safe.
    static std::shared_ptr<Io_service_context> peek();
};

} // namespace tavin::ext::bst::asio
