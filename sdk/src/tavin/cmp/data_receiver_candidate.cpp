/*
 * Walks a catalogue once and turns its outgoing entries into flat candidate records. An entry must
 * pass the field check, then the kind filter and, for a network entry, the writer behaviour check
 * before its grabbers are expanded. The kind follows from the Url alone, compared with two texts
 * that are built once. Candidates copy their texts but point back to their entry, so the catalogue
 * must outlive the returned list.
 */
#include "tavin/cmp/data_receiver_candidate.h"

#include "tavin/cmp/catalog_options.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/util/resource_uri.h"

namespace tavin::cmp {

namespace {

using pb::controlmessages::v1::OutputCatalogEntry;

std::string catalog_url(std::string_view path) {
    return std::string(util::resource_uri::scheme) + ":" + std::string(path);
}

// Presence is tested field by field because a protobuf getter returns a default for an unset
// field, which would pass for real data.
bool is_complete_outgoing(const OutputCatalogEntry& entry) {
    return entry.has_url() && entry.has_name() && entry.has_direction() &&
           entry.direction() == OutputCatalogEntry::OUTGOING;
}

} // namespace

const std::string& catalog_pipe_url() {
    static const std::string url = catalog_url(util::resource_uri::pipe_path);
    return url;
}

const std::string& catalog_location_url() {
    static const std::string url = catalog_url(util::resource_uri::location_path);
    return url;
}

Data_receiver_kind get_data_receiver_kind(const OutputCatalogEntry& entry) {
    // The pipe needs an exact match while a location matches by prefix: "tavin:/location/a" is a
    // recording, but "tavin:/pipe/a" falls through to network.
    if (entry.url() == catalog_pipe_url()) return Data_receiver_kind::output_pipe;
    if (entry.url().starts_with(catalog_location_url())) return Data_receiver_kind::recording_location;
    return Data_receiver_kind::network;
}

std::vector<Data_receiver_candidate> find_data_receiver_candidates(
    const pb::controlmessages::v1::OutputCatalog& catalog, const std::set<Data_receiver_kind>& allowed_kinds) {
    std::vector<Data_receiver_candidate> candidates;
    for (const OutputCatalogEntry& entry : catalog.entries()) {
        if (!is_complete_outgoing(entry)) continue;
        const Data_receiver_kind kind = get_data_receiver_kind(entry);
        if (!allowed_kinds.contains(kind)) continue;
        // The network receiver subscribes: only a publishing writer can feed it.
        if (kind == Data_receiver_kind::network && !has_writer_publish_subscribe_behavior_option(entry)) continue;

        const std::size_t first = candidates.size();
        for (const auto& grabber : entry.grabbers()) {
            if (!grabber.has_name() || !grabber.has_type()) continue;
            // Building a set drops repeated stream indices.
            candidates.push_back({&entry, entry.url(), entry.name(), grabber.name(), grabber.type(),
                                  std::set<std::string>(grabber.streamindices().begin(), grabber.streamindices().end()),
                                  grabber.distancetoentry(), kind});
        }
        // An unchanged size means that this entry added nothing, because it has no grabbers or
        // each of them lacks a name or a type.
        if (candidates.size() == first)
            candidates.push_back({&entry, entry.url(), entry.name(), find_filename_stem_option(entry).value_or(""), "",
                                  {}, 0, kind});
    }
    return candidates;
}

} // namespace tavin::cmp
