#pragma once
// Options of output catalogue entries that repeat property ids.

#include <string>

#include "tavin/cmp/network_behavior.h"

namespace tavin::pb::controlmessages::v1 {
class OutputCatalogEntry;
}

namespace tavin::cmp {

// {"filename_stem", the text}
void add_filename_stem_option(pb::controlmessages::v1::OutputCatalogEntry& entry, const std::string& text);
// {"network_behavior", the behaviour's storage key}
void add_reader_network_behavior_option(Reader_network_behavior value,
                                        pb::controlmessages::v1::OutputCatalogEntry& entry);
void add_writer_network_behavior_option(Writer_network_behavior value,
                                        pb::controlmessages::v1::OutputCatalogEntry& entry);

} // namespace tavin::cmp
