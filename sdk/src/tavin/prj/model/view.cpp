/*
 * Tests views for sameness; unless both uids are non-nil, views with separately made but identical
 * cameras are unequal, since shared pointers compare by address.
 */
#include "tavin/prj/model/view.h"

#include "tavin/prj/model/detail/uid_decides.h"

namespace tavin::prj::model {

bool operator==(const View& a, const View& b)
{
    if (detail::uids_decide(a.uid, b.uid))
        return a.uid == b.uid;
    return a.intrinsic == b.intrinsic && a.extrinsic == b.extrinsic && a.camera == b.camera &&
           a.image_plane == b.image_plane;
}

} // namespace tavin::prj::model
