/*
 * Tells whether two nodes count as the same one; intrinsics are compared member by member here
 * when uids cannot decide, while extrinsics and cameras defer to the model's operators.
 */
#include "tavin/prj/qt/model/node_equality.h"

namespace tavin::prj::qt::model {

namespace {

bool uids_decide(const ::tavin::prj::model::Uid& a, const ::tavin::prj::model::Uid& b)
{
    return !a.is_nil() && !b.is_nil();
}

} // namespace

bool equal_nodes(const ::tavin::prj::model::Intrinsic& a, const ::tavin::prj::model::Intrinsic& b)
{
    // One nil uid is enough to fall through to the members, so a nil node can equal one that has a
    // uid.
    if (uids_decide(a.uid, b.uid))
        return a.uid == b.uid;
    return a.metadata == b.metadata && a.projection == b.projection && a.fov == b.fov &&
           a.distortion == b.distortion && a.offset == b.offset && a.shear.x == b.shear.x && a.shear.y == b.shear.y;
}

// The model's own equality follows the same rule for these two.
bool equal_nodes(const ::tavin::prj::model::Extrinsic& a, const ::tavin::prj::model::Extrinsic& b) { return a == b; }

bool equal_nodes(const ::tavin::prj::model::Camera& a, const ::tavin::prj::model::Camera& b) { return a == b; }

} // namespace tavin::prj::qt::model
