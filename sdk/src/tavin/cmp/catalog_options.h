#pragma once
// Options of output catalogue entries that repeat property ids: written by
// the components that publish an entry, read by the presentation side that
// picks a receiver for it.

#include <optional>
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

// The value of the first "filename_stem" option when it is non-empty; later
// options with that key are not looked at.
std::optional<std::string> find_filename_stem_option(const pb::controlmessages::v1::OutputCatalogEntry& entry);
// Some "network_behavior" option names a publish-subscribe writer
// ("Publish_subscribe_fast" or "Publish_subscribe_slow").
bool has_writer_publish_subscribe_behavior_option(const pb::controlmessages::v1::OutputCatalogEntry& entry);
// Some "network_behavior" option names a pulling reader ("pull").
bool has_reader_pull_behavior_option(const pb::controlmessages::v1::OutputCatalogEntry& entry);

} // namespace tavin::cmp
