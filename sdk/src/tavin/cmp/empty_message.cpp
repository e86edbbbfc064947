/*
 * Supplies the type id text of messages that carry no payload.
 */
#include "tavin/cmp/empty_message.h"

namespace tavin::cmp {

const std::string& Empty_message::type_id() {
    static const std::string id = "empty";
    return id;
}

} // namespace tavin::cmp
