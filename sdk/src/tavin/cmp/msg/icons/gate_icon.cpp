/*
 * Builds the gate drawing as one string in a fixed order: opening, gradient definitions, shapes,
 * closing. The shapes take their fills from the gradients by id.
 */
#include "tavin/cmp/msg/icons/component_icons.h"

#include "tavin/cmp/msg/icons/svg_drawing.h"

namespace tavin::cmp::msg::icons {

std::string make_gate_icon() {
    // A barred gate hung between two capped posts under a top bar.
    std::string svg = open_drawing("33.952", "40.1211", "gate_icon_1");
    svg += "<defs>\n";
    // The first argument is the id that the shapes name in url(#...); renaming one here means
    // changing its uses below as well.
    svg += linear_gradient("post", "0", "0", "1", "0", {{"0", "#BDBDBD"}, {"1", "#616161"}});
    svg += linear_gradient("cap", "0", "0", "0", "1", {{"0", "#E0E0E0"}, {"1", "#757575"}});
    svg += linear_gradient("bar", "0", "0", "0", "1", {{"0", "#9E9E9E"}, {"1", "#424242"}});
    svg += linear_gradient("rail", "0", "0", "0", "1", {{"0", "#D6D6D6"}, {"1", "#8A8A8A"}});
    svg += linear_gradient("brace", "0", "1", "1", "0", {{"0", "#7A7A7A"}, {"1", "#C2C2C2"}});
    // The rails fill the gap between the posts exactly: 0.6 + 6 = 6.6 to 6.6 + 20.752 = 27.352.
    // The posts end at 3.6 + 36.5211 = 40.1211, the drawing's height. The brace comes last to lie
    // over bars and rails.
    svg += R"svg(</defs>
<rect x="0" y="4.6" width="33.952" height="3" fill="url(#bar)"/>
<polygon fill="url(#cap)" points="0.6,3.6 3.6,0.4 6.6,3.6"/>
<polygon fill="url(#cap)" points="27.352,3.6 30.352,0.4 33.352,3.6"/>
<rect x="0.6" y="3.6" width="6" height="36.5211" fill="url(#post)"/>
<rect x="27.352" y="3.6" width="6" height="36.5211" fill="url(#post)"/>
<rect x="6.6" y="12" width="20.752" height="2.4" fill="url(#rail)"/>
<rect x="6.6" y="33" width="20.752" height="2.4" fill="url(#rail)"/>
<rect x="9.4" y="10.4" width="1.8" height="26.6" fill="url(#post)"/>
<rect x="14.2" y="10.4" width="1.8" height="26.6" fill="url(#post)"/>
<rect x="19" y="10.4" width="1.8" height="26.6" fill="url(#post)"/>
<rect x="23.8" y="10.4" width="1.8" height="26.6" fill="url(#post)"/>
<polygon fill="url(#brace)" points="6.6,31.6 25.4,14.4 27.352,14.4 27.352,15.8 8.6,33 6.6,33"/>
)svg";
    svg += close_drawing;
    return svg;
}

} // namespace tavin::cmp::msg::icons
