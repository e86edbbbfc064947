#pragma once
// The pieces the vector icons of the built-in components share: the opening
// of a drawing, its gradients and the notched component body. Each returns
// SVG text to be joined into one document; none keeps state.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tavin::cmp::msg::icons {

// The XML declaration and the svg element of a drawing `width` by `height`
// user units (its viewBox), followed by the title element when `title` is
// not empty.
std::string open_drawing(std::string_view width, std::string_view height, std::string_view title = {});

inline constexpr std::string_view close_drawing = "</svg>\n";

// One colour stop; an empty `opacity` leaves the stop opaque.
struct Gradient_stop {
    std::string_view offset;
    std::string_view color;
    std::string_view opacity = {};
};

// A gradient along the line (x1,y1)-(x2,y2) of the bounding box.
std::string linear_gradient(std::string_view id, std::string_view x1, std::string_view y1, std::string_view x2,
                            std::string_view y2, std::initializer_list<Gradient_stop> stops);

// A gradient from the centre (cx,cy) out to radius r, in user units.
std::string radial_gradient(std::string_view id, std::string_view cx, std::string_view cy, std::string_view r,
                            std::initializer_list<Gradient_stop> stops);

// The blue component body with three notches top and bottom, 35.0891 by
// 36.0291, as one path element.
std::string_view notched_body();

} // namespace tavin::cmp::msg::icons
