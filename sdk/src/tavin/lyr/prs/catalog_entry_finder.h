#pragma once
// tavin::lyr::prs::Catalog_entry_finder: one search of an output catalogue
// for a transducer: the best outgoing entry for a source's requested
// selection (ranked by `Ranked_candidate_order`), or the incoming entries a
// sink can write into. Whether the local engine is reachable decides
// whether "tavin:/pipe" entries count.
//
// A value made for one search; it borrows the catalogue, which must
// outlive it. Log texts start with the owner's name.

#include <set>
#include <string>
#include <vector>

#include "tavin/cmp/data_receiver_candidate.h"
#include "tavin/lyr/prs/ranked_candidate.h"
#include "tavin/lyr/resource_entry.h"

namespace tavin::lyr::prs {

class Catalog_entry_finder {
public:
    using Entry = pb::controlmessages::v1::OutputCatalogEntry;
    using Catalog = pb::controlmessages::v1::OutputCatalog;

    Catalog_entry_finder(std::string owner_name, bool engine_reachable, const Catalog& catalog);

    // The candidates of those kinds that the selection does not reject,
    // best first.
    Ranked_candidates rank_candidates(const Resource_selection& requested,
                                      const std::set<cmp::Data_receiver_kind>& kinds) const;

    // The entry of the best candidate, or null (without a log) when every
    // candidate is rejected. Logs the ranked list at Debug.
    const Entry* find_best_candidate(const std::string& source_name, const Resource_selection& requested,
                                     const std::set<cmp::Data_receiver_kind>& kinds) const;

    // The complete INCOMING entries of that Name that a sink can write
    // into, in catalogue order: a "tavin:/pipe" entry while the engine is
    // reachable (passed over silently otherwise), a network entry with the
    // "pull" behaviour (passed over with a Warning otherwise).
    std::vector<const Entry*> find_sink_entries(const std::string& identifier) const;

    // The first of those that is a "tavin:/pipe" entry while the engine is
    // reachable, else the first of them; null when there is none.
    const Entry* find_sink_entry(const std::string& identifier) const;

private:
    std::string owner_name_;
    bool engine_reachable_;
    const Catalog& catalog_;
};

} // namespace tavin::lyr::prs
