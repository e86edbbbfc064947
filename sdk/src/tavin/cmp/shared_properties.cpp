/*
 * Produces ready-made property definitions and fixed names, so that components offering the same
 * setting agree on its id, texts and default handling. Each maker fills a fresh definition and
 * returns it by value, leaving the caller to register it. The definitions share no state; the ids
 * and type names are local statics, returned by reference and created on first call.
 */
#include "tavin/cmp/shared_properties.h"

namespace tavin::cmp {

namespace {

// Formats just the text that fits the kind. A kind that is neither reader nor writer gives a
// default-constructed Text and no error, so the property then has no specific description.
Text by_kind(int kind, const char* reader, const char* writer) {
    if (kind == reader_kind) return Text::format(reader);
    if (kind == writer_kind) return Text::format(writer);
    return Text();
}

// Serves both behavior enumerations; E needs its own Enum_info table. The definition holds texts,
// not enumeration values, so a component reading the property gets the storage key.
template <typename E>
Property_definition<std::string> make_network_behavior_property(const std::string& id, E default_value) {
    const auto& table = Enum_info<E>::instance();
    Property_definition<std::string> definition;
    definition.id = id;
    definition.display_name = Text::format("Behavior");
    definition.description = Text::format("How the data is transmitted.");
    // Default and allowed values come from the same table through the same conversion, so the
    // default is one of the choices offered.
    definition.default_value = table.to_storage_string(default_value);
    // The choices follow the order in which the table lists its values.
    for (const E value : table.values()) {
        definition.allowed_values.push_back(
            {table.to_storage_string(value), table.display_name(value), table.description(value)});
    }
    return definition;
}

} // namespace

// The extra description is kept apart from the common one, and stays absent when the caller gives
// none.
Property_definition<std::uint32_t> make_branch_property(std::uint32_t default_value,
                                                        std::optional<Text> extra_description) {
    Property_definition<std::uint32_t> definition;
    definition.id = "branch";
    definition.display_name = Text::format("Branch");
    definition.description =
        Text::format("The branch to which the data gets added.\nFor more information, see the Coordinate Combiner.");
    definition.extra_description = std::move(extra_description);
    definition.default_value = default_value;
    return definition;
}

// The kind changes the description alone; id, display name and default handling are the same for
// readers and writers.
Property_definition<std::string> make_filename_stem_property(int kind, std::string default_value) {
    Property_definition<std::string> definition;
    // Taken from the accessor so that code looking the property up by that function finds the same
    // id.
    definition.id = filename_stem_property_id();
    definition.display_name = Text::format("Filename");
    definition.description =
        by_kind(kind,
                "The name of the file to read from.\n\nThe filename should not contain a directory path nor an "
                "extension.\nThe appropriate recording directory and extension ('.dat' or '.idx') will be added "
                "automatically.",
                "The name that a created file is given.\n\nThe filename should not contain a directory path nor an "
                "extension.\nThe appropriate recording directory and extension ('.dat' or '.idx') will be added "
                "automatically.");
    definition.default_value = std::move(default_value);
    return definition;
}

Property_definition<std::string> make_reader_network_behavior_property(Reader_network_behavior default_value) {
    return make_network_behavior_property(reader_network_behavior_property_id(), default_value);
}

Property_definition<std::string> make_writer_network_behavior_property(Writer_network_behavior default_value) {
    return make_network_behavior_property(writer_network_behavior_property_id(), default_value);
}

Property_definition<Directory_path> make_recording_location_directory_property(int kind,
                                                                               Directory_path default_value) {
    Property_definition<Directory_path> definition;
    // Unlike the filename id, this one is written in place, so callers take it from the returned
    // definition.
    definition.id = "recording_location_directory";
    definition.display_name = Text::format("Root Recording Location");
    definition.description =
        by_kind(kind,
                "The path of the root recording folder to read from.\n\nThis path points to the root folder that is "
                "used to read messages from.\nRecording Directories are subdirectories of the Root Recording "
                "Location.",
                "The path of the root recording folder.\n\nThe path should point to an existing directory.\n"
                "Recording subdirectories are automatically created inside this folder.");
    definition.default_value = std::move(default_value);
    return definition;
}

const std::string& host_property_id() {
    static const std::string id = "host";
    return id;
}

const std::string& port_property_id() {
    static const std::string id = "port";
    return id;
}

const std::string& protocol_property_id() {
    static const std::string id = "protocol";
    return id;
}

const std::string& filename_stem_property_id() {
    static const std::string id = "filename_stem";
    return id;
}

const std::string& reader_network_behavior_property_id() {
    static const std::string id = "network_behavior";
    return id;
}

// The same text as the reader's id. One container cannot hold both properties, since adding an id
// already present throws cntr::Map_insertion_failure.
const std::string& writer_network_behavior_property_id() {
    static const std::string id = "network_behavior";
    return id;
}

// The type names below are plain text that the compiler does not tie to a class, so renaming or
// moving a class means changing its string here by hand.
const std::string& base_type_writer_type_name() {
    static const std::string name = "tavin::cmp::plg::diskio::file_writer::base_type_writer::Base_type_writer";
    return name;
}

// Matches the name above up to "base_type_writer", so telling the two apart takes a comparison of
// the whole string.
const std::string& base_type_writer_sha256_type_name() {
    static const std::string name =
        "tavin::cmp::plg::diskio::file_writer::base_type_writer_sha256::Base_type_writer_sha256";
    return name;
}

const std::string& network_reader_type_name() {
    static const std::string name = "tavin::cmp::plg::network::reader::Network_reader";
    return name;
}

const std::string& network_writer_type_name() {
    static const std::string name = "tavin::cmp::plg::network::writer::Network_writer";
    return name;
}

} // namespace tavin::cmp
