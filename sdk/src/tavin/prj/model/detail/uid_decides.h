#pragma once
// Do not include this file outside the model: the rule that node equality
// and the scene order share.

#include "tavin/prj/model/uid.h"

namespace tavin::prj::model::detail {

// Two non-nil uids decide equality alone.
inline bool uids_decide(const Uid& a, const Uid& b) { return !a.is_nil() && !b.is_nil(); }

} // namespace tavin::prj::model::detail
