#pragma once
// tavin::lyr::msg::sys::Timer_connection: the connection of a node's tick
// handler (the client nodes of a layer, the presentation layer's ticks) to
// the process period timer, ended when the object goes. Keeps Boost.Signals2 out of the
// nodes' headers.

#include <functional>
#include <memory>

#include <boost/date_time/posix_time/ptime.hpp>

namespace tavin::util {
class Period_timer;
}

namespace tavin::lyr::msg::sys {

class Timer_connection {
public:
    using Slot = std::function<void(const boost::posix_time::ptime&)>;

    Timer_connection();
    ~Timer_connection();
    Timer_connection(const Timer_connection&) = delete;
    Timer_connection& operator=(const Timer_connection&) = delete;

    // Connects the slot to the timer's tick, replacing an earlier
    // connection. An empty timer throws Invalid_pointer.
    void connect(const std::shared_ptr<util::Period_timer>& timer, Slot slot);
    void disconnect();
    bool connected() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavin::lyr::msg::sys
