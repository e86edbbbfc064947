#pragma once
// tavin::prj::model::Scene: the views shown together in one scene item.
//
// Scenes are ordered (and equal) by uid when neither is nil; otherwise by
// their views compared as a set, then by metadata (absent first). The
// aspect ratio never takes part, so a setup holds one scene per non-nil
// uid.

#include <boost/optional.hpp>

#include "tavin/prj/model/metadata.h"
#include "tavin/prj/model/uid.h"
#include "tavin/prj/model/view_set.h"

namespace tavin::prj::model {

struct Scene {
    Uid uid = generate_uid();
    boost::optional<Metadata> metadata;
    View_set views;
    double aspect_ratio = 1.0;
};

bool operator<(const Scene& a, const Scene& b);
// Equivalence under the scene order.
bool operator==(const Scene& a, const Scene& b);

} // namespace tavin::prj::model
