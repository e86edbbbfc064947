#pragma once
// Image-space records. Plane, offset and shear members are fractions of
// the image (x and width of its width, y and height of its height). A
// `dynamic` value may change while a scene is shown.

namespace tavin::prj::model::image {

struct Plane {
    bool dynamic = false;
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
    bool operator==(const Plane&) const = default;
};

struct Offset {
    bool dynamic = false;
    double x = 0;
    double y = 0;
    bool operator==(const Offset&) const = default;
};

struct Shear {
    bool dynamic = false;
    double x = 0;
    double y = 0;
    bool operator==(const Shear&) const = default;
};

} // namespace tavin::prj::model::image
