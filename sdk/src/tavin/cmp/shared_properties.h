#pragma once
// Property definitions and key texts shared across component types: the
// branch, the file name stem, the network behaviour of readers and writers,
// the root recording location and the network endpoint keys; and the type
// names of the plug-in components that the output catalogue recognises.

#include <cstdint>
#include <optional>
#include <string>

#include "tavin/cmp/network_behavior.h"
#include "tavin/cmp/path_values.h"
#include "tavin/cmp/property_definition.h"

namespace tavin::cmp {

// Whose property a definition describes; any other kind gives an empty
// description.
inline constexpr int reader_kind = 0;
inline constexpr int writer_kind = 1;

// "branch": an unsigned number with the given default and extra
// description.
Property_definition<std::uint32_t> make_branch_property(std::uint32_t default_value,
                                                        std::optional<Text> extra_description);
// "filename_stem": a text described by kind.
Property_definition<std::string> make_filename_stem_property(int kind, std::string default_value);
// "network_behavior": a choice of every reader (writer) behaviour in value
// order, by storage key.
Property_definition<std::string> make_reader_network_behavior_property(Reader_network_behavior default_value);
Property_definition<std::string> make_writer_network_behavior_property(Writer_network_behavior default_value);
// "recording_location_directory": a directory described by kind.
Property_definition<Directory_path> make_recording_location_directory_property(int kind,
                                                                               Directory_path default_value);

// Key texts.
const std::string& host_property_id();                     // "host"
const std::string& port_property_id();                     // "port"
const std::string& protocol_property_id();                 // "protocol"
const std::string& filename_stem_property_id();            // "filename_stem"
const std::string& reader_network_behavior_property_id();  // "network_behavior"
const std::string& writer_network_behavior_property_id();  // "network_behavior"

// Type names of plug-in components.
const std::string& base_type_writer_type_name();
const std::string& base_type_writer_sha256_type_name();
const std::string& network_reader_type_name();
const std::string& network_writer_type_name();

} // namespace tavin::cmp
