#pragma once
// Lens records: the projection kind, the field of view and the PanoTools
// radial distortion. Angles are radians.

#include <cstdint>

#include <boost/variant.hpp>

namespace tavin::prj::model::optic {

// Numbers as in the protobuf schema.
enum class Projection : std::int32_t {
    NONE = 0,
    RECTILINEAR = 1,
    EQUIRECTANGULAR = 2,
    FISHEYE_EQUIDISTANT = 3,
    FISHEYE_EQUISOLID = 4,
    FISHEYE_STEREOGRAPHIC = 5,
};

struct Field_of_view {
    bool dynamic = false;
    double value = 0; // horizontal field of view
    double ratio = 0; // image height divided by width
    bool operator==(const Field_of_view&) const = default;
};

namespace distortion {

// a·r⁴ + b·r³ + c·r² + (1 − a − b − c)·r. The unit of r is `radius` half
// heights of the image shown: PanoTools measures r in halves of the
// smaller side of the whole image, which a crop or a portrait image makes
// differ from the half height (1 for an uncropped landscape image).
struct Panotools {
    double a = 0;
    double b = 0;
    double c = 0;
    double radius = 1;
    bool operator==(const Panotools&) const = default;
};

} // namespace distortion

// One alternative, kept a variant so that other laws can join by index.
using Distortion = boost::variant<distortion::Panotools>;

} // namespace tavin::prj::model::optic
