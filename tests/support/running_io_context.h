#pragma once
// An asio I/O context run on a thread of its own while the object lives,
// for tests of objects that receive on a context of their owner's. Objects
// bound to the context are best made after it and released after it
// stopped (hold them in a pointer declared before it).

#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace tavin::test {

struct Running_io_context {
    boost::asio::io_context context;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{context.get_executor()};
    std::thread thread{[this] { context.run(); }};

    ~Running_io_context() {
        context.stop();
        thread.join();
    }
};

} // namespace tavin::test
