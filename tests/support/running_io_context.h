#pragma once
// An asio I/O context run on a thread of its own while the object lives,
// for tests of objects that receive on a context of their owner's. Such
// objects are handed to `hold`: they go after the context stopped and
// before it is destroyed, as asio requires.

#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace tavin::test {

class Running_io_context {
public:
    Running_io_context() = default;
    ~Running_io_context() {
        context.stop();
        thread_.join();
        held_.clear();
    }
    Running_io_context(const Running_io_context&) = delete;
    Running_io_context& operator=(const Running_io_context&) = delete;

    // Keeps the object until the context stopped; returns it.
    template <typename T>
    T& hold(std::unique_ptr<T> object) {
        T& result = *object;
        held_.push_back(std::shared_ptr<T>(std::move(object)));
        return result;
    }

    boost::asio::io_context context;

private:
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{context.get_executor()};
    std::vector<std::shared_ptr<void>> held_;
    std::thread thread_{[this] { context.run(); }};
};

} // namespace tavin::test
