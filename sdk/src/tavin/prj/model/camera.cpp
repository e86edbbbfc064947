/*
 * Equality of cameras, by uid or by content.
 */
#include "tavin/prj/model/camera.h"

#include "tavin/prj/model/detail/uid_decides.h"

namespace tavin::prj::model {

bool operator==(const Camera& a, const Camera& b)
{
    if (detail::uids_decide(a.uid, b.uid))
        return a.uid == b.uid;
    // The shared_ptr members compare by address, so equal lenses held in two objects make the
    // cameras differ.
    return a.imagery == b.imagery && a.metadata == b.metadata && a.intrinsic == b.intrinsic &&
           a.extrinsic == b.extrinsic && a.photometric == b.photometric && a.image_plane == b.image_plane;
}

} // namespace tavin::prj::model
