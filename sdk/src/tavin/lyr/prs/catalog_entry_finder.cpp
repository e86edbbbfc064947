/*
 * Searches one output catalogue in two ways: by requested selection, for an entry a source can
 * read, and by name, for an entry a sink can write into. For a source, each candidate of the
 * wanted kinds gets a match distance, rejected ones drop out, and the front of the ranked rest
 * wins. For a sink, the entries are filtered in catalogue order and a local pipe is preferred.
 * Both return pointers into the borrowed catalogue, so a result is valid only while that catalogue
 * lives unchanged.
 */
#include "tavin/lyr/prs/catalog_entry_finder.h"

#include <algorithm>
#include <utility>

#include "tavin/cmp/catalog_options.h"
#include "tavin/log/entry.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"

namespace tavin::lyr::prs {

Catalog_entry_finder::Catalog_entry_finder(std::string owner_name, bool engine_reachable, const Catalog& catalog)
    : owner_name_(std::move(owner_name)), engine_reachable_(engine_reachable), catalog_(catalog) {}

Ranked_candidates Catalog_entry_finder::rank_candidates(const Resource_selection& requested,
                                                        const std::set<cmp::Data_receiver_kind>& kinds) const {
    // The third field stays empty here and in `offered`, so only sink, grabber and streams can
    // tell candidates apart.
    const Resource_entry wanted{requested.sink, requested.grabber, std::nullopt, requested.streams};
    Ranked_candidates ranked;
    for (auto& candidate : cmp::find_data_receiver_candidates(catalog_, kinds)) {
        const Resource_entry offered{candidate.entry_name, candidate.grabber_name, std::nullopt, candidate.streams};
        const int match = offered.match_distance(wanted);
        // A negative distance means rejected; zero and above are kept and passed on for ranking.
        if (match < 0) continue;
        // Moving the strings out is possible only now, after `offered` was built from them.
        ranked.insert(Ranked_candidate{candidate.entry, std::move(candidate.url), std::move(candidate.entry_name),
                                       std::move(candidate.grabber_name), std::move(candidate.grabber_type),
                                       std::move(candidate.streams), candidate.distance, candidate.kind, match});
    }
    return ranked;
}

const Catalog_entry_finder::Entry* Catalog_entry_finder::find_best_candidate(
    const std::string& source_name, const Resource_selection& requested,
    const std::set<cmp::Data_receiver_kind>& kinds) const {
    const auto ranked = rank_candidates(requested, kinds);
    if (ranked.empty()) return nullptr;
    std::string list;
    for (const auto& candidate : ranked) {
        if (!list.empty()) list += ", ";
        list += candidate.describe();
    }
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("%s: Candidates for '%s': %s."), owner_name_, source_name, list));
    // The entry belongs to the catalogue, not to `ranked`, so the pointer outlives this local.
    return ranked.begin()->entry;
}

std::vector<const Catalog_entry_finder::Entry*> Catalog_entry_finder::find_sink_entries(
    const std::string& identifier) const {
    std::vector<const Entry*> found;
    for (const Entry& entry : catalog_.entries()) {
        if (!entry.has_url() || !entry.has_name() || !entry.has_direction()) continue;
        const bool local = entry.url() == cmp::catalog_pipe_url();
        if (local && !engine_reachable_) continue;
        if (entry.direction() != Entry::INCOMING || entry.name() != identifier) continue;
        // Tested after direction and name, so the Warning appears only for an entry that was
        // really asked for.
        if (!local && !cmp::has_reader_pull_behavior_option(entry)) {
            log::Entry(log::Severity::Warning)
                .write(format(Text::format("%s: Entry '%s' has no pull behavior."), owner_name_, identifier));
            continue;
        }
        log::Entry(log::Severity::Debug)
            .write(format(Text::format("%s: Entry '%s' with url '%s' has been found."), owner_name_, entry.name(),
                          entry.url()));
        found.push_back(&entry);
    }
    return found;
}

const Catalog_entry_finder::Entry* Catalog_entry_finder::find_sink_entry(const std::string& identifier) const {
    const auto found = find_sink_entries(identifier);
    if (found.empty()) return nullptr;
    // With a network entry first and a pipe entry second, a reachable engine yields the second;
    // otherwise the pipe was never collected and the front is the network entry.
    if (engine_reachable_) {
        const auto pipe = std::find_if(found.begin(), found.end(),
                                       [](const Entry* entry) { return entry->url() == cmp::catalog_pipe_url(); });
        if (pipe != found.end()) return *pipe;
    }
    return found.front();
}

} // namespace tavin::lyr::prs
