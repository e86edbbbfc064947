/*
 * Equality of poses: a nil uid on either side makes metadata, position and orientation decide
 * instead.
 */
#include "tavin/prj/model/extrinsic.h"

#include "tavin/prj/model/detail/uid_decides.h"

namespace tavin::prj::model {

bool operator==(const Extrinsic& a, const Extrinsic& b)
{
    if (detail::uids_decide(a.uid, b.uid))
        return a.uid == b.uid;
    return a.metadata == b.metadata && a.position == b.position && a.orientation == b.orientation;
}

} // namespace tavin::prj::model
