#pragma once
// tavin::prj::model::Intrinsic: the lens of a camera or view (projection,
// field of view, distortion, offset and shear of the image).

#include <boost/optional.hpp>

#include "tavin/prj/model/image.h"
#include "tavin/prj/model/metadata.h"
#include "tavin/prj/model/optic.h"
#include "tavin/prj/model/uid.h"

namespace tavin::prj::model {

struct Intrinsic {
    Uid uid = generate_uid();
    boost::optional<Metadata> metadata;
    optic::Projection projection = optic::Projection::NONE;
    optic::Field_of_view fov;
    boost::optional<optic::Distortion> distortion;
    image::Offset offset;
    image::Shear shear;
};

// Two non-nil uids decide alone; otherwise every other member is compared
// (doubles exactly, so NaN is never equal).
bool operator==(const Intrinsic& a, const Intrinsic& b);

} // namespace tavin::prj::model
