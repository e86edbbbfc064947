/*
 * Builds the button from circles of shrinking radius, each painted over the one before, so that
 * only a ring of the lower one shows. Gradients and the clip path are defined first and used by
 * id.
 */
#include "tavin/cmp/msg/icons/component_icons.h"

#include "tavin/cmp/msg/icons/svg_drawing.h"

namespace tavin::cmp::msg::icons {

std::string make_ptz_button_mapper_icon() {
    // A round push button seen from above: shaded grey rings around a
    // teal-green face, with a highlight clipped to the face.
    std::string svg = open_drawing("33.1427", "33.1428");
    svg += "<defs>\n";
    svg += radial_gradient("outer_ring", "16.5714", "16.5714", "16.5714",
                           {{"0.80", "#9E9E9E"}, {"0.92", "#E0E0E0"}, {"1", "#616161"}});
    svg += radial_gradient("inner_ring", "14.5", "14.5", "14",
                           {{"0", "#F5F5F5"}, {"0.85", "#BDBDBD"}, {"1", "#424242"}});
    svg += radial_gradient("face", "13.5", "12.5", "13", {{"0", "#91FFC6"}, {"1", "#006473"}});
    // Both stops are white; only their third value, 0.7 against 0, sets them apart.
    svg += radial_gradient("shine", "12", "10", "8", {{"0", "#FFFFFF", "0.7"}, {"1", "#FFFFFF", "0"}});
    // The clip radius has to match the face's 10.4: the highlight reaches left to 13.2 - 8 = 5.2,
    // beyond the face's edge at 6.1714, and is cut there.
    svg += R"svg(<clipPath id="face_clip">
<circle cx="16.5714" cy="16.5714" r="10.4"/>
</clipPath>
</defs>
<circle cx="16.5714" cy="16.5714" r="16.5714" fill="url(#outer_ring)"/>
<circle cx="16.5714" cy="16.5714" r="13.6" fill="url(#inner_ring)"/>
<circle cx="16.5714" cy="16.5714" r="11.4" fill="#37474F"/>
<g clip-path="url(#face_clip)">
<circle cx="16.5714" cy="16.5714" r="10.4" fill="url(#face)"/>
<ellipse cx="13.2" cy="11.2" rx="8" ry="5.6" fill="url(#shine)"/>
</g>
)svg";
    svg += close_drawing;
    return svg;
}

} // namespace tavin::cmp::msg::icons
