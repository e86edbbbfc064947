#pragma once
// tavin::prj::model::Extrinsic: the pose of a camera or view.

#include <boost/optional.hpp>

#include "tavin/prj/model/metadata.h"
#include "tavin/prj/model/spatial.h"
#include "tavin/prj/model/uid.h"

namespace tavin::prj::model {

struct Extrinsic {
    Uid uid = generate_uid();
    boost::optional<Metadata> metadata;
    spatial::Position position;
    spatial::Orientation orientation;
};

// As for Intrinsic: uids when both are non-nil, else member-wise.
bool operator==(const Extrinsic& a, const Extrinsic& b);

} // namespace tavin::prj::model
