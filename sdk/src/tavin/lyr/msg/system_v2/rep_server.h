#pragma once
// tavin::lyr::msg::system_v2::Rep_server: the control-protocol server of a
// server layer: a REP socket bound at the layer's control address (poll
// 500 ms, never re-created for lack of traffic) whose every decoded request
// goes through the network processor; the processor's result is the
// answer. A blocking runnable: `run` loops until `stop`.
//
// Thread-safe: `stop` may come from any thread.

#include <memory>
#include <string>

namespace tavin::run {
class Runnable;
}
namespace tavin::lyr::msg::sys::pimpl {
class Network_processor_node;
}

namespace tavin::lyr::msg::system_v2 {

class Rep_server {
public:
    Rep_server(std::string control_url, std::shared_ptr<sys::pimpl::Network_processor_node> processor);
    ~Rep_server();
    Rep_server(const Rep_server&) = delete;
    Rep_server& operator=(const Rep_server&) = delete;

    void run();
    void stop();

    const std::string& url() const noexcept { return url_; }

private:
    struct Impl;
    std::string url_;
    std::unique_ptr<Impl> impl_;
};

// The blocking runnable over the shared server.
std::shared_ptr<run::Runnable> make_rep_server_runnable(const std::shared_ptr<Rep_server>& server);

} // namespace tavin::lyr::msg::system_v2
