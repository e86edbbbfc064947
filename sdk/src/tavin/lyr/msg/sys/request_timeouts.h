#pragma once
// tavin::lyr::msg::sys::Request_timeouts: how long a requester waits for
// the answer to a request, by the request's type. The defaults: 10 s for
// LIST_PIPELINE_COMPONENTS and GET_SYSTEM_CATALOG, 200 s for
// LOAD_COMPONENTS, 5 s for any other type and for a message without a
// typed request. Tests shorten them.
//
// A value type; reading it is thread-safe.

#include <unordered_map>

#include "tavin/core/control_message_safe.h"

namespace tavin::lyr::msg::sys {

struct Request_timeouts {
    // Seconds for a type not in the table.
    double other_seconds = 5.0;
    // Seconds by request type value.
    std::unordered_map<int, double> by_type;

    // The table above.
    static Request_timeouts defaults();

    // The timeout of the message's request type (under its shared lock);
    // other_seconds for an empty message or one without a typed request.
    double seconds_for(const Control_message_safe& message) const;
    double seconds_for_type(int type) const;
};

} // namespace tavin::lyr::msg::sys
