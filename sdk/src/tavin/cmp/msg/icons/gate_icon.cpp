#include "tavin/cmp/msg/icons/component_icons.h"

namespace tavin::cmp::msg::icons {

std::string make_gate_icon() {
    // A barred gate hung between two capped posts under a top bar.
    return R"svg(<?xml version="1.0" encoding="utf-8"?>
<svg version="1.1" xmlns="http://www.w3.org/2000/svg" x="0px" y="0px" width="33.952" height="40.1211" viewBox="0 0 33.952 40.1211">
<title>gate_icon_1</title>
<defs>
<linearGradient id="post" x1="0" y1="0" x2="1" y2="0">
<stop offset="0" stop-color="#BDBDBD"/>
<stop offset="1" stop-color="#616161"/>
</linearGradient>
<linearGradient id="cap" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#E0E0E0"/>
<stop offset="1" stop-color="#757575"/>
</linearGradient>
<linearGradient id="bar" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#9E9E9E"/>
<stop offset="1" stop-color="#424242"/>
</linearGradient>
<linearGradient id="rail" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#D6D6D6"/>
<stop offset="1" stop-color="#8A8A8A"/>
</linearGradient>
<linearGradient id="brace" x1="0" y1="1" x2="1" y2="0">
<stop offset="0" stop-color="#7A7A7A"/>
<stop offset="1" stop-color="#C2C2C2"/>
</linearGradient>
</defs>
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
</svg>
)svg";
}

} // namespace tavin::cmp::msg::icons
