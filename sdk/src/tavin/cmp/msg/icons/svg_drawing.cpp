/*
 * Builds SVG icon markup as plain text by appending fragments to a string. A caller starts with
 * open_drawing, joins gradients and shapes to it, and ends with close_drawing from the header,
 * which supplies the closing svg tag that open_drawing leaves out. Both gradient builders share
 * append_stops for their colour stops. Arguments go into the markup unescaped, so they must
 * already be valid XML text.
 */
#include "tavin/cmp/msg/icons/svg_drawing.h"

namespace tavin::cmp::msg::icons {

namespace {

void append_stops(std::string& out, std::initializer_list<Gradient_stop> stops) {
    for (const auto& stop : stops) {
        out.append("<stop offset=\"").append(stop.offset).append("\" stop-color=\"").append(stop.color);
        // This fragment begins with the quote that ends stop-color, and the append after it closes
        // whichever attribute came last, so the tag is well formed with or without an opacity.
        if (!stop.opacity.empty()) out.append("\" stop-opacity=\"").append(stop.opacity);
        out.append("\"/>\n");
    }
}

} // namespace

std::string open_drawing(std::string_view width, std::string_view height, std::string_view title) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" x=\"0px\" y=\"0px\" width=\"";
    out.append(width).append("\" height=\"").append(height);
    // The same numbers serve as size and viewBox, so both must be bare numbers: a unit such as px
    // is not allowed inside a viewBox.
    out.append("\" viewBox=\"0 0 ").append(width).append(" ").append(height).append("\">\n");
    if (!title.empty()) out.append("<title>").append(title).append("</title>\n");
    return out;
}

std::string linear_gradient(std::string_view id, std::string_view x1, std::string_view y1, std::string_view x2,
                            std::string_view y2, std::initializer_list<Gradient_stop> stops) {
    std::string out = "<linearGradient id=\"";
    out.append(id).append("\" x1=\"").append(x1).append("\" y1=\"").append(y1);
    out.append("\" x2=\"").append(x2).append("\" y2=\"").append(y2).append("\">\n");
    append_stops(out, stops);
    out.append("</linearGradient>\n");
    return out;
}

std::string radial_gradient(std::string_view id, std::string_view cx, std::string_view cy, std::string_view r,
                            std::initializer_list<Gradient_stop> stops) {
    std::string out = "<radialGradient id=\"";
    out.append(id).append("\" cx=\"").append(cx).append("\" cy=\"").append(cy).append("\" r=\"").append(r);
    out.append("\" gradientUnits=\"userSpaceOnUse\">\n");
    append_stops(out, stops);
    out.append("</radialGradient>\n");
    return out;
}

std::string_view notched_body() {
    return "<path fill=\"#1CB8E8\" "
           "d=\"M0,0h5.5v2h3V0h5.5v2h3V0h5.5v2h3V0h9.5891v36.0291H26.5v-2h-3v2H18v-2h-3v2H9.5v-2h-3v2H0V0z\"/>\n";
}

} // namespace tavin::cmp::msg::icons
