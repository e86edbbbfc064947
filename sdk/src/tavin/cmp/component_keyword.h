#pragma once
// Tags that group components in the user interface and signal
// capabilities, with the predefined ones.

#include <string>

#include "tavin/core/text.h"

namespace tavin::cmp {

struct Component_keyword {
    Component_keyword(std::string id, Text display_name) : id(std::move(id)), display_name(std::move(display_name)) {}

    std::string id;  // lower-case key
    Text display_name;

    // Keywords compare by id.
    friend bool operator==(const Component_keyword& a, const Component_keyword& b) { return a.id == b.id; }
};

const Component_keyword& get_control_keyword();      // "control"
const Component_keyword& get_debug_keyword();        // "debug"
const Component_keyword& get_file_system_keyword();  // "file_system"
const Component_keyword& get_ptz_keyword();          // "ptz"
// Components that accept remote procedure calls.
const Component_keyword& get_rpc_keyword();          // "rpc"

} // namespace tavin::cmp
