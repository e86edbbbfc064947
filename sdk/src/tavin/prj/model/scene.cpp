/*
 * Gives scenes the order by which a setup's set sorts and finds them, and derives equality from
 * that same order, so the two cannot disagree.
 */
#include "tavin/prj/model/scene.h"

#include <algorithm>
#include <functional>

#include "tavin/prj/model/detail/uid_decides.h"

namespace tavin::prj::model {

bool operator<(const Scene& a, const Scene& b)
{
    if (detail::uids_decide(a.uid, b.uid))
        return a.uid < b.uid;
    // Views compare as a set, whatever order they were added in.
    const auto views_a = a.views.by_address();
    const auto views_b = b.views.by_address();
    const std::less<const View*> less;
    if (std::lexicographical_compare(views_a.begin(), views_a.end(), views_b.begin(), views_b.end(), less))
        return true;
    // When neither range is smaller the view sets are equal, and only then does metadata decide.
    if (std::lexicographical_compare(views_b.begin(), views_b.end(), views_a.begin(), views_a.end(), less))
        return false;
    // With a's metadata absent and b's present this yields true; with both absent it yields false
    // either way round, so the scenes are equivalent.
    if (!a.metadata || !b.metadata)
        return !a.metadata && b.metadata;
    if (a.metadata->name != b.metadata->name)
        return a.metadata->name < b.metadata->name;
    return a.metadata->description < b.metadata->description;
}

bool operator==(const Scene& a, const Scene& b) { return !(a < b) && !(b < a); }

} // namespace tavin::prj::model
