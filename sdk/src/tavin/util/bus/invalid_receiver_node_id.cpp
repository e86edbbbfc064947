#include "tavin/util/bus/invalid_receiver_node_id.h"

#include <string>

namespace tavin::util::bus {

// No blank between the closing quote and "is": peers and logs know the text
// this way.
Invalid_receiver_node_id::Invalid_receiver_node_id(std::uint32_t node_id)
    : Exception("tavin::util::bus",
                format(Text::format("The node ID \"%s\"is not associated with a receiver node."),
                       std::to_string(node_id)))
{
}

} // namespace tavin::util::bus
