#include "tavin/cmp/msg/icons/component_icons.h"

#include "tavin/cmp/msg/icons/svg_drawing.h"

namespace tavin::cmp::msg::icons {

std::string make_not_icon() {
    // The notched component body carrying the logical-not sign between an
    // input and an output lead.
    std::string svg = open_drawing("35.0891", "36.0291", "not_component_blue");
    svg += notched_body();
    svg += R"svg(<rect x="9" y="12.8" width="17" height="3.2" fill="#414042"/>
<path fill="#414042" d="M22.8,16h3.2v8.4h-3.2V16z"/>
<path fill="#414042" d="M3,19.6h4v1.6H3V19.6z M28,19.6h4.1v1.6H28V19.6z"/>
)svg";
    svg += close_drawing;
    return svg;
}

} // namespace tavin::cmp::msg::icons
