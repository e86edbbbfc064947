/*
 * Looks up how many seconds a request may take: a message is reduced to its request type and the
 * type to a table entry, with other_seconds as the fallback at both steps.
 */
#include "tavin/lyr/msg/sys/request_timeouts.h"

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::lyr::msg::sys {

namespace pbc = tavin::pb::controlmessages::v1;

Request_timeouts Request_timeouts::defaults() {
    Request_timeouts timeouts;
    timeouts.by_type = {{pbc::LIST_PIPELINE_COMPONENTS, 10.0},
                        {pbc::GET_SYSTEM_CATALOG, 10.0},
                        {pbc::LOAD_COMPONENTS, 200.0}};
    return timeouts;
}

double Request_timeouts::seconds_for_type(int type) const {
    const auto found = by_type.find(type);
    return found != by_type.end() ? found->second : other_seconds;
}

double Request_timeouts::seconds_for(const Control_message_safe& message) const {
    if (!message) return other_seconds;
    // One reader serves the checks and the type, so they all see the same state of the message.
    const auto reader = message->read();
    if (!reader->has_request() || !reader->request().has_type()) return other_seconds;
    return seconds_for_type(reader->request().type());
}

} // namespace tavin::lyr::msg::sys
