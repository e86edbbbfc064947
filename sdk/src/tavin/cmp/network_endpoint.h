#pragma once
// A network endpoint read from the "host", "port" and "protocol"
// properties of a network reader or writer.

#include <cstdint>
#include <string>

#include "tavin/cmp/network_behavior.h"
#include "tavin/cmp/property_access.h"

namespace tavin::cmp {

struct Network_endpoint {
    std::string host;
    std::uint32_t port = 0;
    Network_protocol protocol = Network_protocol::Tcp;

    // Reads the three properties: a missing one throws std::out_of_range, a
    // port that is not an unsigned number std::bad_variant_access, a
    // protocol key outside the table Bad_enum_storage_string. Nothing
    // changes on failure.
    void read_properties(const Property_access& access);

    // protocol key "://" host ":" port, e.g. "ws://10.0.0.7:80".
    std::string to_uri() const;
};

} // namespace tavin::cmp
