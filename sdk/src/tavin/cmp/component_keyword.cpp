/*
 * Builds each predefined keyword as a function-local static on its first call, so static
 * initialisers in other source files can already use it, and later calls return a reference to the
 * same object.
 */
#include "tavin/cmp/component_keyword.h"

namespace tavin::cmp {

const Component_keyword& get_control_keyword() {
    static const Component_keyword keyword("control", Text::format("Control"));
    return keyword;
}

const Component_keyword& get_debug_keyword() {
    static const Component_keyword keyword("debug", Text::format("Debug"));
    return keyword;
}

const Component_keyword& get_file_system_keyword() {
    static const Component_keyword keyword("file_system", Text::format("File System"));
    return keyword;
}

const Component_keyword& get_ptz_keyword() {
    static const Component_keyword keyword("ptz", Text::format("PTZ"));
    return keyword;
}

const Component_keyword& get_rpc_keyword() {
    static const Component_keyword keyword("rpc", Text::format("RPC"));
    return keyword;
}

} // namespace tavin::cmp
