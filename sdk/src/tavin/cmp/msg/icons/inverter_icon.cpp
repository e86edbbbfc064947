#include "tavin/cmp/msg/icons/component_icons.h"

#include "tavin/cmp/msg/icons/svg_drawing.h"

namespace tavin::cmp::msg::icons {

std::string make_inverter_icon() {
    // The notched component body carrying an inverter symbol: a triangle
    // with its output bubble between an input and an output lead.
    std::string svg = open_drawing("35.0891", "36.0291", "inverter_component_blue");
    svg += notched_body();
    svg += R"svg(<path fill="#414042" d="M10.5,9.5l13,8.5l-13,8.5V9.5z M12.5,13.2v9.6l7.4-4.8L12.5,13.2z"/>
<path fill="#414042" d="M26.3,15.6c1.3,0,2.4,1.1,2.4,2.4s-1.1,2.4-2.4,2.4s-2.4-1.1-2.4-2.4S25,15.6,26.3,15.6z"/>
<path fill="#414042" d="M4,17.1h6.5v1.8H4V17.1z M28.7,17.1h3.4v1.8h-3.4V17.1z"/>
)svg";
    svg += close_drawing;
    return svg;
}

} // namespace tavin::cmp::msg::icons
