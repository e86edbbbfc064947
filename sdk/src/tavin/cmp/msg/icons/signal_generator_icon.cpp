#include "tavin/cmp/msg/icons/component_icons.h"

namespace tavin::cmp::msg::icons {

std::string make_signal_generator_icon() {
    // One period of a wave, stroked white.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="190px" height="160px">)"
           R"(<path d="M10 80 C 40 10, 65 10, 95 80 S 150 150, 180 80" stroke="white" stroke-width="4%" fill="transparent"/>)"
           R"(</svg>)";
}

} // namespace tavin::cmp::msg::icons
