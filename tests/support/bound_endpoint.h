#pragma once
// Where a socket that a test server bound to any free loopback port ended
// up. The server binds "tcp://127.0.0.1:*", its on-connected hook reads the
// port back, and the test waits for it: no port is probed and released
// first, which races with other tests binding under `ctest -j`.
//
//   test::Bound_endpoint bound;
//   Server server(socket_kind::rep, test::Bound_endpoint::any_port, processor, 50, -1,
//                 no_socket_hook(), bound.hook());
//   ... run it ...
//   const std::string endpoint = bound.wait();  // "tcp://127.0.0.1:41234"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "tavin/ext/zmq/socket_hook.h"

namespace tavin::test {

class Bound_endpoint {
public:
    static constexpr const char* any_port = "tcp://127.0.0.1:*";

    // Records the endpoint the socket is bound to; the object may go
    // before the hook.
    ext::zmq::Socket_hook hook() const;
    // The endpoint recorded last, once there is one; "" when none came
    // within the time.
    std::string wait(std::chrono::milliseconds within = std::chrono::seconds(10)) const;

private:
    struct State {
        std::mutex mutex;  // guards endpoint
        std::condition_variable changed;
        std::string endpoint;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tavin::test
