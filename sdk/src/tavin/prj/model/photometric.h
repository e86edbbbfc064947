#pragma once
// tavin::prj::model::Photometric: the mask that weights a camera's picture
// and the correction of its vignetting.

#include <memory>

#include <boost/optional.hpp>
#include <boost/variant.hpp>

#include "tavin/prj/model/image.h"
#include "tavin/prj/model/imagery.h"
#include "tavin/prj/model/uid.h"

namespace tavin::prj::model::photometric {

// c0 + c2 r² + c4 r⁴ + c6 r⁶ about the offset centre: the law of the radial
// mask and of the radial vignetting correction, which stay types of their
// own.
struct Radial_polynomial {
    double c0 = 0;
    double c2 = 0;
    double c4 = 0;
    double c6 = 0;
    image::Offset offset;
    bool operator==(const Radial_polynomial&) const = default;
};

namespace mask {

struct Constant {
    double value = 1.0;
    bool operator==(const Constant&) const = default;
};

struct Decay {
    double value = 1.0;
    bool operator==(const Decay&) const = default;
};

struct Map {
    image::Plane image_plane;
    std::shared_ptr<Imagery> imagery;
    bool operator==(const Map&) const = default;
};

struct Radial : Radial_polynomial {
    bool operator==(const Radial&) const = default;
};

} // namespace mask

namespace vignetting_correction {

struct Radial : Radial_polynomial {
    bool operator==(const Radial&) const = default;
};

struct Flat_field {
    image::Plane image_plane;
    std::shared_ptr<Imagery> imagery;
    bool operator==(const Flat_field&) const = default;
};

} // namespace vignetting_correction

// Index orders are fixed: conversions and the renderer switch on them.
using Mask = boost::variant<mask::Constant, mask::Radial, mask::Decay, mask::Map>;
using Vignetting_correction = boost::variant<vignetting_correction::Radial, vignetting_correction::Flat_field>;

} // namespace tavin::prj::model::photometric

namespace tavin::prj::model {

class Photometric {
public:
    Uid uid = generate_uid();
    boost::optional<photometric::Mask> mask;
    boost::optional<photometric::Vignetting_correction> vignetting_correction;
};

} // namespace tavin::prj::model
