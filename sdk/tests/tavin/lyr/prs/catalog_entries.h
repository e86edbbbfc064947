#pragma once
// Output catalogues for tests of the presentation side: entries added by
// kind, with grabbers given as (name, streams, distance).

#include <cstdint>
#include <string>
#include <vector>

#include "tavin/cmp/catalog_options.h"
#include "tavin/cmp/data_receiver_candidate.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"

namespace tavin::test {

using Catalog = pb::controlmessages::v1::OutputCatalog;
using Catalog_entry = pb::controlmessages::v1::OutputCatalogEntry;

struct Catalog_grabber {
    std::string name;
    std::vector<std::string> streams;
    std::uint32_t distance = 0;
};

inline Catalog_entry& add_entry(Catalog& catalog, const std::string& url, const std::string& name,
                                Catalog_entry::DirectionEnum direction, const std::vector<Catalog_grabber>& grabbers = {}) {
    auto& entry = *catalog.add_entries();
    entry.set_url(url);
    entry.set_name(name);
    entry.set_direction(direction);
    for (const auto& grabber : grabbers) {
        auto& added = *entry.add_grabbers();
        added.set_name(grabber.name);
        added.set_type("video");
        for (const auto& stream : grabber.streams) added.add_streamindices(stream);
        if (grabber.distance) added.set_distancetoentry(grabber.distance);
    }
    return entry;
}

// An outgoing network writer that publishes.
inline Catalog_entry& add_publisher(Catalog& catalog, const std::string& url, const std::string& name,
                                    const std::vector<Catalog_grabber>& grabbers = {}) {
    auto& entry = add_entry(catalog, url, name, Catalog_entry::OUTGOING, grabbers);
    cmp::add_writer_network_behavior_option(cmp::Writer_network_behavior::Publish_subscribe_fast, entry);
    return entry;
}

// An output pipe of the local engine.
inline Catalog_entry& add_output_pipe(Catalog& catalog, const std::string& name,
                                      const std::vector<Catalog_grabber>& grabbers = {}) {
    return add_entry(catalog, cmp::catalog_pipe_url(), name, Catalog_entry::OUTGOING, grabbers);
}

// An input pipe of the local engine.
inline Catalog_entry& add_input_pipe(Catalog& catalog, const std::string& name) {
    return add_entry(catalog, cmp::catalog_pipe_url(), name, Catalog_entry::INCOMING);
}

// An incoming network reader that pulls.
inline Catalog_entry& add_pull_reader(Catalog& catalog, const std::string& url, const std::string& name) {
    auto& entry = add_entry(catalog, url, name, Catalog_entry::INCOMING);
    cmp::add_reader_network_behavior_option(cmp::Reader_network_behavior::Pull, entry);
    return entry;
}

// A recording location whose files start with the stem.
inline Catalog_entry& add_location(Catalog& catalog, const std::string& name, const std::string& stem) {
    auto& entry = add_entry(catalog, cmp::catalog_location_url(), name, Catalog_entry::OUTGOING);
    cmp::add_filename_stem_option(entry, stem);
    return entry;
}

} // namespace tavin::test
