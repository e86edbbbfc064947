#pragma once
// tavin::prj::model::Setup: a whole camera projection setup. It reaches its
// nodes only through its scenes: scenes hold views, views hold cameras,
// intrinsics and extrinsics, cameras hold imageries, intrinsics,
// extrinsics and photometrics. Nodes are shared, never deep-copied, and
// live as long as any holder. Plain values: no Qt, no locks.

#include <set>

#include <boost/optional.hpp>

#include "tavin/prj/model/metadata.h"
#include "tavin/prj/model/scene.h"
#include "tavin/prj/model/uid.h"

namespace tavin::prj::model {

struct Setup {
    Uid uid = generate_uid();
    boost::optional<Setup_metadata> metadata;
    std::set<Scene> scenes;
    Version version;
};

} // namespace tavin::prj::model
