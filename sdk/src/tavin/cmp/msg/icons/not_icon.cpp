#include "tavin/cmp/msg/icons/component_icons.h"

namespace tavin::cmp::msg::icons {

std::string make_not_icon() {
    // The notched component body carrying the logical-not sign between an
    // input and an output lead.
    return R"svg(<?xml version="1.0" encoding="utf-8"?>
<svg version="1.1" xmlns="http://www.w3.org/2000/svg" x="0px" y="0px" width="35.0891" height="36.0291" viewBox="0 0 35.0891 36.0291">
<title>not_component_blue</title>
<path fill="#1CB8E8" d="M0,0h5.5v2h3V0h5.5v2h3V0h5.5v2h3V0h9.5891v36.0291H26.5v-2h-3v2H18v-2h-3v2H9.5v-2h-3v2H0V0z"/>
<rect x="9" y="12.8" width="17" height="3.2" fill="#414042"/>
<path fill="#414042" d="M22.8,16h3.2v8.4h-3.2V16z"/>
<path fill="#414042" d="M3,19.6h4v1.6H3V19.6z M28,19.6h4.1v1.6H28V19.6z"/>
</svg>
)svg";
}

} // namespace tavin::cmp::msg::icons
