#pragma once
// tavin::lyr::msg::sys::pimpl::Serial_processor_node: the request processor
// of the serial road. It handles requests exactly as the network processor
// does (one at a time, answer or the request itself after the timeout of
// its type) but is an object of its own, with its own router bus, bridge
// and locks, so a serial request and a network request can be pending at
// the same time.
//
// Thread-safe, as Network_processor_node.

#include "tavin/lyr/msg/sys/pimpl/network_processor_node.h"

namespace tavin::lyr::msg::sys::pimpl {

class Serial_processor_node : public Network_processor_node {
public:
    using Network_processor_node::Network_processor_node;
};

} // namespace tavin::lyr::msg::sys::pimpl
