/*
 * Describes and orders scored candidates, so that the first element of a Ranked_candidates set is
 * the preferred one.
 */
#include "tavin/lyr/prs/ranked_candidate.h"

#include <tuple>

namespace tavin::lyr::prs {

bool Ranked_candidate::is_pipe() const { return url == cmp::catalog_pipe_url(); }

std::string Ranked_candidate::describe() const {
    return "[match: " + std::to_string(match) + ", pipe: " + (is_pipe() ? "yes" : "no") +
           ", distance: " + std::to_string(distance) + ", name: '" + name + "']";
}

// Tuples compare left to right: at equal match, a pipe at distance 5 still precedes a network
// entry at distance 0.
bool Ranked_candidate_order::operator()(const Ranked_candidate& a, const Ranked_candidate& b) const {
    // Greater is better for match and pipe, so those compare reversed.
    return std::forward_as_tuple(b.match, b.is_pipe(), a.distance, a.name) <
           std::forward_as_tuple(a.match, a.is_pipe(), b.distance, b.name);
}

} // namespace tavin::lyr::prs
