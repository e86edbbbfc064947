#include "tavin/cmp/msg/icons/component_icons.h"

namespace tavin::cmp::msg::icons {

std::string make_ptz_button_mapper_icon() {
    // A round push button seen from above: shaded grey rings around a
    // teal-green face, with a highlight clipped to the face.
    return R"svg(<?xml version="1.0" encoding="utf-8"?>
<svg version="1.1" xmlns="http://www.w3.org/2000/svg" x="0px" y="0px" width="33.1427" height="33.1428" viewBox="0 0 33.1427 33.1428">
<defs>
<radialGradient id="outer_ring" cx="16.5714" cy="16.5714" r="16.5714" gradientUnits="userSpaceOnUse">
<stop offset="0.80" stop-color="#9E9E9E"/>
<stop offset="0.92" stop-color="#E0E0E0"/>
<stop offset="1" stop-color="#616161"/>
</radialGradient>
<radialGradient id="inner_ring" cx="14.5" cy="14.5" r="14" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="#F5F5F5"/>
<stop offset="0.85" stop-color="#BDBDBD"/>
<stop offset="1" stop-color="#424242"/>
</radialGradient>
<radialGradient id="face" cx="13.5" cy="12.5" r="13" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="#91FFC6"/>
<stop offset="1" stop-color="#006473"/>
</radialGradient>
<radialGradient id="shine" cx="12" cy="10" r="8" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="#FFFFFF" stop-opacity="0.7"/>
<stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/>
</radialGradient>
<clipPath id="face_clip">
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
</svg>
)svg";
}

} // namespace tavin::cmp::msg::icons
