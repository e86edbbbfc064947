#pragma once
// tavin::lyr::prs::Ranked_candidate: one catalogue candidate (an entry with
// one of its grabbers) scored against a source's requested selection, and
// the order that decides which entry feeds the source: higher match first;
// at equal match a local pipe before any other; then the smaller distance
// to the entry; then the entry Name, byte-wise. Candidates equal in all
// four keys are one in a `Ranked_candidates` set (the first stays).
//
// A plain value; the entry is borrowed from the catalogue.

#include <cstdint>
#include <set>
#include <string>

#include "tavin/cmp/data_receiver_candidate.h"

namespace tavin::lyr::prs {

struct Ranked_candidate {
    const pb::controlmessages::v1::OutputCatalogEntry* entry = nullptr;
    std::string url;
    std::string name;
    std::string grabber_name;
    std::string grabber_type;
    std::set<std::string> streams;
    std::uint64_t distance = 0;
    cmp::Data_receiver_kind kind = cmp::Data_receiver_kind::network;
    // 0 to 3: see Resource_entry::match_distance.
    int match = 0;

    bool is_pipe() const;

    // "[match: 1, pipe: no, distance: 2, name: 'output']"
    std::string describe() const;
};

// The ranking order: true when `a` is to be preferred to `b`.
struct Ranked_candidate_order {
    bool operator()(const Ranked_candidate& a, const Ranked_candidate& b) const;
};

using Ranked_candidates = std::set<Ranked_candidate, Ranked_candidate_order>;

} // namespace tavin::lyr::prs
