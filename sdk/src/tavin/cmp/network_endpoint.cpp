/*
 * Loads an endpoint from its properties and renders it as a URI.
 */
#include "tavin/cmp/network_endpoint.h"

#include "tavin/cmp/shared_properties.h"
#include "tavin/util/uri_parser.h"

namespace tavin::cmp {

void Network_endpoint::read_properties(const Property_access& access) {
    // Each read can throw, so the values go into locals first. A bad protocol key therefore cannot
    // leave a new host beside the old port.
    auto read_host = access.get_property(host_property_id())->get_string_value();
    const auto read_port = access.get_property(port_property_id())->get_unsigned_value();
    const auto read_protocol = Enum_info<Network_protocol>::instance().from_storage_string(
        access.get_property(protocol_property_id())->get_string_value());
    host = std::move(read_host);
    port = read_port;
    protocol = read_protocol;
}

std::string Network_endpoint::to_uri() const {
    return util::make_uri(protocol_key(protocol), host, port);
}

} // namespace tavin::cmp
