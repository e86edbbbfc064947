/*
 * Writes and searches the key/value options of an output catalogue entry. Keys come from the
 * shared property ids, and behaviours are stored as their storage keys, so writing and searching
 * use the same texts. The behaviour checks scan the options for a match, while the stem lookup
 * settles on the first option with its key. Options are only appended here, not replaced.
 */
#include "tavin/cmp/catalog_options.h"

#include <algorithm>
#include <initializer_list>

#include "tavin/cmp/shared_properties.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"

namespace tavin::cmp {

namespace {

// Does not look for an existing key: adding the same key twice leaves two options in the entry.
void add_option(pb::controlmessages::v1::OutputCatalogEntry& entry, const std::string& key, const std::string& value) {
    auto* option = entry.add_options();
    option->set_key(key);
    option->set_value(value);
}

// Some option has the key and one of the values.
bool has_option(const pb::controlmessages::v1::OutputCatalogEntry& entry, const std::string& key,
                std::initializer_list<std::string> values) {
    // Key and value must match within one option; a key in one option and the value in another do
    // not count. Values are compared exactly, including case.
    return std::any_of(entry.options().begin(), entry.options().end(), [&](const auto& option) {
        return option.key() == key && std::find(values.begin(), values.end(), option.value()) != values.end();
    });
}

} // namespace

void add_filename_stem_option(pb::controlmessages::v1::OutputCatalogEntry& entry, const std::string& text) {
    add_option(entry, filename_stem_property_id(), text);
}

void add_reader_network_behavior_option(Reader_network_behavior value,
                                        pb::controlmessages::v1::OutputCatalogEntry& entry) {
    add_option(entry, reader_network_behavior_property_id(), reader_behavior_key(value));
}

void add_writer_network_behavior_option(Writer_network_behavior value,
                                        pb::controlmessages::v1::OutputCatalogEntry& entry) {
    add_option(entry, writer_network_behavior_property_id(), writer_behavior_key(value));
}

// An empty first value ends the search: with "" followed by "data" under the stem key the result
// is nullopt, not "data".
std::optional<std::string> find_filename_stem_option(const pb::controlmessages::v1::OutputCatalogEntry& entry) {
    for (const auto& option : entry.options()) {
        if (option.key() != filename_stem_property_id()) continue;
        if (!option.has_value() || option.value().empty()) return std::nullopt;
        return option.value();
    }
    return std::nullopt;
}

// Either speed counts as publish-subscribe, so callers cannot tell from the result which of the
// two was found.
bool has_writer_publish_subscribe_behavior_option(const pb::controlmessages::v1::OutputCatalogEntry& entry) {
    return has_option(entry, writer_network_behavior_property_id(),
                      {writer_behavior_key(Writer_network_behavior::Publish_subscribe_fast),
                       writer_behavior_key(Writer_network_behavior::Publish_subscribe_slow)});
}

bool has_reader_pull_behavior_option(const pb::controlmessages::v1::OutputCatalogEntry& entry) {
    return has_option(entry, reader_network_behavior_property_id(),
                      {reader_behavior_key(Reader_network_behavior::Pull)});
}

} // namespace tavin::cmp
