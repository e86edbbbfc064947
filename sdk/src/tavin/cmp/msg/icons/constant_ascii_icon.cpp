/*
 * Returns one fixed SVG document held in a raw string literal, with no drawing helpers and no ids
 * that shapes refer to. Shapes are painted in document order, so the sheet comes first, then the
 * fold, the band, the letter strokes and the grey text lines.
 */
#include "tavin/cmp/msg/icons/component_icons.h"

namespace tavin::cmp::msg::icons {

// The XML declaration has to follow the opening parenthesis directly, since nothing may precede it
// in a document. It names iso-8859-1, so keep the markup to plain ASCII. The band runs from x 6 to
// 52 and so overhangs the sheet, 10 to 48, by 4 on both sides.
std::string make_constant_ascii_icon() {
    // A text sheet with a folded corner under a band lettered "ASCII".
    return R"svg(<?xml version="1.0" encoding="iso-8859-1"?>
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">
<svg version="1.1" xmlns="http://www.w3.org/2000/svg" x="0px" y="0px" viewBox="0 0 56 56" xml:space="preserve">
<polygon fill="#E4E0D8" points="10,2 38,2 48,12 48,54 10,54"/>
<path fill="#C9C3B8" d="M38,2v10h10L38,2z"/>
<path fill="#5B7083" d="M6,15h46v13H6V15z"/>
<path fill="none" stroke="#FFFFFF" stroke-width="1.6" stroke-linejoin="round" d="M10.5,25.5l3-7.5l3,7.5 M11.7,22.8h3.6"/>
<path fill="none" stroke="#FFFFFF" stroke-width="1.6" stroke-linecap="round" d="M22.6,19c-0.6-0.7-3.5-1-3.7,0.8c-0.2,2,3.9,1.3,3.8,3.6c-0.1,2-3.2,1.9-4.1,0.8"/>
<path fill="none" stroke="#FFFFFF" stroke-width="1.6" stroke-linecap="round" d="M30.6,19.2c-0.7-0.6-1.4-0.8-2.2-0.8c-1.9,0-3,1.5-3,3.4s1.1,3.4,3,3.4c0.8,0,1.5-0.2,2.2-0.8"/>
<path fill="none" stroke="#FFFFFF" stroke-width="1.6" d="M34.5,18.2v7.3 M33,18.2h3 M33,25.5h3"/>
<path fill="none" stroke="#FFFFFF" stroke-width="1.6" d="M40.5,18.2v7.3 M39,18.2h3 M39,25.5h3"/>
<path fill="#A9A39A" d="M14,32h30v1.8H14V32z"/>
<path fill="#A9A39A" d="M14,35.6h22v1.8H14V35.6z"/>
<path fill="#A9A39A" d="M38,35.6h6v1.8h-6V35.6z"/>
<path fill="#A9A39A" d="M14,39.2h13v1.8H14V39.2z"/>
<path fill="#A9A39A" d="M29,39.2h15v1.8H29V39.2z"/>
<path fill="#A9A39A" d="M14,42.8h27v1.8H14V42.8z"/>
<path fill="#A9A39A" d="M14,46.4h9v1.8h-9V46.4z"/>
<path fill="#A9A39A" d="M25,46.4h19v1.8H25V46.4z"/>
<path fill="#A9A39A" d="M14,50h18v1.8H14V50z"/>
<path fill="#A9A39A" d="M34,50h6v1.8h-6V50z"/>
</svg>
)svg";
}

} // namespace tavin::cmp::msg::icons
