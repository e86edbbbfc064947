#pragma once
// The equality by which a setup's object factory finds the listed QML
// object of a node: two non-nil uids decide alone; otherwise the members
// are compared (doubles exactly, links by identity). An intrinsic's shear
// is compared by x and y only, its dynamic flag left out.

#include "tavin/prj/model/camera.h"
#include "tavin/prj/model/extrinsic.h"
#include "tavin/prj/model/intrinsic.h"

namespace tavin::prj::qt::model {

bool equal_nodes(const ::tavin::prj::model::Intrinsic& a, const ::tavin::prj::model::Intrinsic& b);
bool equal_nodes(const ::tavin::prj::model::Extrinsic& a, const ::tavin::prj::model::Extrinsic& b);
bool equal_nodes(const ::tavin::prj::model::Camera& a, const ::tavin::prj::model::Camera& b);

} // namespace tavin::prj::qt::model
