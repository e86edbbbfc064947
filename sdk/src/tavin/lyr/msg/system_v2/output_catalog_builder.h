#pragma once
// The output catalogue of a running pipeline: every place where data leaves
// or enters it (the scheduler's output and input pipes, network writers and
// readers, file writers recording into a recording location), and for each
// outgoing place the data sources (components with a "branch" property)
// with their distance in hops. Clients match these entries against what
// they want to see.
//
//   pb::controlmessages::v1::OutputCatalog catalog;
//   build_output_catalog(engine->data(), catalog);
//
// Runs in the caller's thread and only reads the graph and the components'
// properties; the caller keeps the engine alive and unchanged meanwhile.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tavin::pb::controlmessages::v1 {
class OutputCatalog;
class OutputCatalogEntry;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::sch {
class Scheduler_data;
}

namespace tavin::lyr::msg::system_v2 {

// The distance of a source that cannot reach the entry, so that ranking
// never prefers it.
inline constexpr std::uint32_t unreachable_distance = std::numeric_limits<std::uint32_t>::max();

// Raised when a writer or reader lacks a property its entry needs; the text
// names the component and the property.
class Missing_catalog_property : public std::bad_optional_access {
public:
    Missing_catalog_property(const std::string& instance_id, const std::string& property);
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Appends the entries of the graph to the catalogue, in vertex order; each
// entry goes in before its options are read. Throws std::system_error when
// the host name cannot be read (before any entry), Missing_catalog_property
// (a std::bad_optional_access) for a writer or reader lacking
// "network_behavior", "recording_location_directory" or "filename_stem",
// Bad_enum_storage_string for an unknown behaviour name, and what the
// endpoint and URI readers throw; the entries made so far stay.
void build_output_catalog(const sch::Scheduler_data& data, pb::controlmessages::v1::OutputCatalog& catalog);

// Appends to the entry one grabber record per component other than the
// vertex that has a "branch" property, in vertex order, with the shortest
// upstream hop count from the vertex (unreachable_distance when the source
// does not feed it). A count above 32 bits throws Bad_cast_to.
void add_catalog_grabbers(const sch::Scheduler_data& data, std::size_t vertex,
                          pb::controlmessages::v1::OutputCatalogEntry& entry);

} // namespace tavin::lyr::msg::system_v2
