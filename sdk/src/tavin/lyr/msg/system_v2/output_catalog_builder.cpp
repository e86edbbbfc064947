/*
 * Fills an output catalog from the scheduler's graph, with entries for network readers and
 * writers, file writers, and input and output pipes. build_output_catalog() walks the vertices and
 * hands component vertices to add_component_entry(), which picks URL, direction and options by
 * class name. Outgoing entries also go through add_catalog_grabbers(), which lists the components
 * with a "branch" property and their distance. A vertex's index finds its component or pipe, while
 * its id identifies it in path searches. A missing required property throws, and the catalog may
 * then be partly filled.
 */
#include "tavin/lyr/msg/system_v2/output_catalog_builder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <variant>

#include "tavin/cmp/catalog_options.h"
#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/component.h"
#include "tavin/cmp/component_info.h"
#include "tavin/cmp/network_endpoint.h"
#include "tavin/cmp/shared_properties.h"
#include "tavin/cmp/stream_index.h"
#include "tavin/core/exception.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/sch/scheduler_data.h"
#include "tavin/sch/scheduler_pipe.h"
#include "tavin/util/uri_parser.h"

namespace tavin::lyr::msg::system_v2 {

namespace {

namespace pbc = tavin::pb::controlmessages::v1;
using Entry = pbc::OutputCatalogEntry;

std::string host_name() {
    std::array<char, 1024> buffer{};
    if (::gethostname(buffer.data(), buffer.size()) != 0)
        throw std::system_error(errno, std::generic_category(), "gethostname");
    // gethostname() may cut off a long name without a terminating zero, so the last byte is forced
    // to zero.
    buffer.back() = '\0';
    return buffer.data();
}

// The returned reference points into the catalog, which keeps ownership; callers add options and
// grabbers through it.
Entry& append_entry(pbc::OutputCatalog& catalog, const std::string& url, Entry::DirectionEnum direction,
                    const std::string& name) {
    Entry& entry = *catalog.add_entries();
    entry.set_url(url);
    entry.set_direction(direction);
    entry.set_name(name);
    return entry;
}

// The endpoint as clients reach it: the configured host (often "*") gives
// way to the machine's host name.
std::string network_url(const cmp::Property_access& access, const std::string& host) {
    cmp::Network_endpoint endpoint;
    endpoint.read_properties(access);
    // Only the scheme and port of the configured endpoint are kept. With host name box1, a tcp
    // endpoint on * with port 9000 becomes tcp, box1 and 9000.
    const util::Uri_parser uri(endpoint.to_uri());
    return util::make_uri(uri.scheme(), host, uri.port());
}

cmp::Property_const_ptr required_property(const cmp::Property_access& access, const std::string& instance_id,
                                          const std::string& id) {
    auto property = access.find_property(id);
    if (!property) throw Missing_catalog_property(instance_id, id);
    return property;
}

std::string required_text(const cmp::Property_access& access, const std::string& instance_id, const std::string& id) {
    return required_property(access, instance_id, id)->get_string_value();
}

enum class Kind { other, network_writer, network_reader, file_writer };

// The comparison is exact, and both base type writers share one kind. An unlisted class name gives
// Kind::other, for which no entry is made.
Kind kind_of(const std::string& class_name) {
    if (class_name == cmp::network_writer_type_name()) return Kind::network_writer;
    if (class_name == cmp::network_reader_type_name()) return Kind::network_reader;
    if (class_name == cmp::base_type_writer_type_name() || class_name == cmp::base_type_writer_sha256_type_name())
        return Kind::file_writer;
    return Kind::other;
}

void add_component_entry(const sch::Scheduler_data& data, const sch::Scheduler_vertex& vertex,
                         const std::string& host, pbc::OutputCatalog& catalog) {
    const auto& component = data.get_component(vertex.index).component;
    if (!component) return;
    const Kind kind = kind_of(component->get_component_info().class_name());
    if (kind == Kind::other) return;
    const auto& access = component->get_property_access();
    const std::string instance_id = cmp::get_instance_id(access);
    switch (kind) {
    case Kind::network_writer: {
        Entry& entry = append_entry(catalog, network_url(access, host), Entry::OUTGOING, instance_id);
        const auto behavior = Enum_info<cmp::Writer_network_behavior>::instance().from_storage_string(
            required_text(access, instance_id, cmp::writer_network_behavior_property_id()));
        cmp::add_writer_network_behavior_option(behavior, entry);
        add_catalog_grabbers(data, vertex.id, entry);
        break;
    }
    case Kind::file_writer: {
        // std::get throws std::bad_variant_access when the property holds something other than a
        // directory path. This comes before append_entry(), so such a failure adds no entry for
        // this component.
        const auto directory = std::get<cmp::Directory_path>(
            required_property(access, instance_id, "recording_location_directory")->get_value());
        Entry& entry =
            append_entry(catalog, "tavin:/location/" + directory.path().string(), Entry::OUTGOING, instance_id);
        cmp::add_filename_stem_option(entry, required_text(access, instance_id, cmp::filename_stem_property_id()));
        add_catalog_grabbers(data, vertex.id, entry);
        break;
    }
    case Kind::network_reader: {
        // An incoming entry gets its network behavior but no grabbers, just as input pipes get
        // none.
        Entry& entry = append_entry(catalog, network_url(access, host), Entry::INCOMING, instance_id);
        const auto behavior = Enum_info<cmp::Reader_network_behavior>::instance().from_storage_string(
            required_text(access, instance_id, cmp::reader_network_behavior_property_id()));
        cmp::add_reader_network_behavior_option(behavior, entry);
        break;
    }
    case Kind::other:
        break;
    }
}

} // namespace

// With instance w1 and property p the text reads: Component 'w1' has no property "p".
Missing_catalog_property::Missing_catalog_property(const std::string& instance_id, const std::string& property)
    : text_("Component '" + instance_id + "' has no property \"" + property + "\".") {}

void build_output_catalog(const sch::Scheduler_data& data, pbc::OutputCatalog& catalog) {
    // Read once before the loop, since the name is the same for all entries and a failure then
    // throws before the catalog is touched.
    const std::string host = host_name();
    for (auto vertex = data.vertices_begin(); vertex != data.vertices_end(); ++vertex) {
        if (vertex->kind == sch::Vertex_kind::Component) {
            add_component_entry(data, *vertex, host, catalog);
            continue;
        }
        // Any vertex that is not a component is taken to be a pipe here, so a further vertex kind
        // would need its own branch above.
        const auto& pipe = data.get_pipe(vertex->index);
        if (!pipe) continue;
        if (pipe->type() == sch::Scheduler_pipe::Input) {
            append_entry(catalog, "tavin:/pipe", Entry::INCOMING, pipe->name());
        } else if (pipe->type() == sch::Scheduler_pipe::Output) {
            Entry& entry = append_entry(catalog, "tavin:/pipe", Entry::OUTGOING, pipe->name());
            add_catalog_grabbers(data, vertex->id, entry);
        }
    }
}

void add_catalog_grabbers(const sch::Scheduler_data& data, std::size_t vertex, Entry& entry) {
    // Indexed by vertex id. Several paths may lead to one vertex, and a vertex with none has an
    // empty list or lies beyond the end.
    const auto paths = data.get_paths(1, vertex);
    for (auto u = data.vertices_begin(); u != data.vertices_end(); ++u) {
        if (u->id == vertex || u->kind != sch::Vertex_kind::Component) continue;
        const auto& component = data.get_component(u->index).component;
        if (!component) continue;
        const auto& access = component->get_property_access();
        // Having a "branch" property is what makes a component a grabber here, whatever its class.
        if (!access.find_property("branch")) continue;
        // A grabber without a path is still listed and keeps this value. Otherwise the shortest
        // path counts: sizes 5 and 3 give 3.
        std::uint32_t distance = unreachable_distance;
        if (u->id < paths.size() && !paths[u->id].empty()) {
            std::size_t shortest = paths[u->id].front().size();
            for (const auto& path : paths[u->id]) shortest = std::min(shortest, path.size());
            distance = cast_to<std::uint32_t>(shortest);
        }
        auto& grabber = *entry.add_grabbers();
        grabber.set_distancetoentry(distance);
        grabber.set_name(cmp::get_instance_id(access));
        grabber.set_type(component->get_component_info().class_name());
        if (cmp::has_stream_index_property(access))
            for (const auto& part : cmp::get_stream_index_list(access).parts) grabber.add_streamindices(part);
    }
}

} // namespace tavin::lyr::msg::system_v2
