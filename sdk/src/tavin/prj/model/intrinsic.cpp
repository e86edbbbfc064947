/*
 * Equality of lenses: if either uid is nil, metadata and optical values decide, so separately
 * built lenses can be equal.
 */
#include "tavin/prj/model/intrinsic.h"

#include "tavin/prj/model/detail/uid_decides.h"

namespace tavin::prj::model {

bool operator==(const Intrinsic& a, const Intrinsic& b)
{
    if (detail::uids_decide(a.uid, b.uid))
        return a.uid == b.uid;
    return a.metadata == b.metadata && a.projection == b.projection && a.fov == b.fov &&
           a.distortion == b.distortion && a.offset == b.offset && a.shear == b.shear;
}

} // namespace tavin::prj::model
