#pragma once
// tavin::run::Runnable_runner: runs one runnable for its own lifetime and
// stops it when destroyed. Made by the thread pool
// (ext::bst::asio::Io_service_context::make_runner).

namespace tavin::run {

class Runnable_runner {
public:
    virtual ~Runnable_runner() = default;
};

} // namespace tavin::run
