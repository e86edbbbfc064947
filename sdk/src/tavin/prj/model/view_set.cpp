/*
 * Produces a sorted copy of the view pointers for comparison, leaving the set's own insertion
 * order untouched.
 */
#include "tavin/prj/model/view_set.h"

#include <functional>

namespace tavin::prj::model {

std::vector<const View*> View_set::by_address() const
{
    std::vector<const View*> pointers;
    pointers.reserve(views_.size());
    for (const auto& view : views_)
        pointers.push_back(view.get());
    // std::less gives a total order even for pointers to unrelated objects, which a plain < does
    // not promise.
    std::sort(pointers.begin(), pointers.end(), std::less<const View*>());
    return pointers;
}

} // namespace tavin::prj::model
