#include "tavin/cmp/catalog_options.h"

#include "tavin/cmp/shared_properties.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"

namespace tavin::cmp {

namespace {

void add_option(pb::controlmessages::v1::OutputCatalogEntry& entry, const std::string& key, const std::string& value) {
    auto* option = entry.add_options();
    option->set_key(key);
    option->set_value(value);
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

} // namespace tavin::cmp
