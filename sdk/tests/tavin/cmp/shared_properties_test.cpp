/*
 * These tests pin down the texts, ids and failure behaviour of the properties that components
 * share, since stored files and user interfaces depend on the exact strings. Most of them follow
 * one path: a maker returns a definition, the definition makes a property, and the property is
 * checked for its value, choices and range. Others put properties into an owner and read them back
 * through a helper, such as the stream index list or the network endpoint. The catalog option and
 * initialization context tests cover two further key and value stores, one that appends repeated
 * keys and one that replaces them.
 */
#include "tavin/cmp/shared_properties.h"

#include <gtest/gtest.h>

#include "property_owner_fixture.h"
#include "tavin/cmp/catalog_options.h"
#include "tavin/cmp/initialization_context.h"
#include "tavin/cmp/network_endpoint.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/cmp/stream_index.h"
#include "tavin/cntr/exception.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"

namespace tavin::cmp {
namespace {

using test::allowed_texts;

TEST(SharedProperties, NetworkBehaviorChoices) {
    const auto reader = make_reader_network_behavior_property(Reader_network_behavior::Subscribe);
    // The definition carries the id, which the property is later filed under in its owner; the
    // property made from it holds the value, texts and choices.
    EXPECT_EQ(reader.id, "network_behavior");
    EXPECT_EQ(reader.display_name.text, "Behavior");
    EXPECT_EQ(reader.description.text, "How the data is transmitted.");
    const auto reader_property = reader.make_property();
    ASSERT_NE(reader_property, nullptr);
    EXPECT_EQ(reader_property->get_string_value(), "subscribe");
    // The keys are compared with their exact case, so "Read" keeps its capital beside three
    // lower-case keys. The order counts too, because the entry at index 2 is taken as Pull just
    // below.
    EXPECT_EQ(allowed_texts(*reader_property), (std::vector<std::string>{"publish", "subscribe", "pull", "Read"}));
    const auto& pull = reader_property->allowed_values()->entries()[2];
    EXPECT_EQ(pull.display_name.text, "Pull");
    EXPECT_EQ(pull.description.text,
              "Used in a Push/Pull setup.\nThe Network Reader pulls, the Network Writer should be set to Push.\n"
              "The Network reader will open a specific port and listen for data from Network Writers.\n"
              "Used when you want to send data to a Network Reader with multiple Network Writers.");

    const auto writer = make_writer_network_behavior_property(Writer_network_behavior::Push).make_property();
    EXPECT_EQ(writer->get_string_value(), "Push");
    EXPECT_EQ(allowed_texts(*writer),
              (std::vector<std::string>{"Publish_subscribe_fast", "Publish_subscribe_slow", "Request_reply_slow",
                                        "Router_dealer", "Push", "Server_fast", "Server_slow", "Client_fast",
                                        "Client_slow"}));
    // Counting from zero in the list above, index 6 is Server_slow, after Push at 4 and
    // Server_fast at 5. Inserting a choice earlier in the list would shift it.
    const auto& slow = writer->allowed_values()->entries()[6];
    EXPECT_EQ(slow.display_name.text, "Server_slow");
    EXPECT_EQ(slow.description.text,
              "Server_slow is used in conjunction with the tcp setup.\nThe Network Writer bind the host/port and "
              "writes to socket.The Network Writer will only send messages after the interval specified by the "
              "'Sleep' property.");
    // Reader and writer share the property id but not the choices: pull belongs to the reader, so
    // the writer's property refuses the text with an exception.
    EXPECT_THROW(writer->set_value(0, std::string("Pull")), Bad_property_value);

    EXPECT_EQ(reader_behavior_key(Reader_network_behavior::Read), "Read");
    EXPECT_EQ(writer_behavior_key(Writer_network_behavior::Router_dealer), "Router_dealer");
    EXPECT_EQ(protocol_key(Network_protocol::Udp), "udp");
    // A number with no enumerator has no key, and the lookup throws rather than returning an empty
    // text.
    EXPECT_THROW(protocol_key(static_cast<Network_protocol>(3)), std::out_of_range);
    EXPECT_EQ(Enum_info<Network_protocol>::instance().description(Network_protocol::Ws).text, "Web Socket.");
}

TEST(SharedProperties, DescriptionsByKind) {
    // The kind selects only the description. The last row uses a kind that is neither reader nor
    // writer: it gets empty descriptions, while the id, display name and value are still expected
    // to be the same as for the other two.
    const struct {
        int kind;
        const char* filename_stem;
        const char* recording_location;
    } cases[] = {
        {reader_kind,
         "The name of the file to read from.\n\nThe filename should not contain a directory path nor an extension.\n"
         "The appropriate recording directory and extension ('.dat' or '.idx') will be added automatically.",
         "The path of the root recording folder to read from.\n\nThis path points to the root folder that is used to "
         "read messages from.\nRecording Directories are subdirectories of the Root Recording Location."},
        {writer_kind,
         "The name that a created file is given.\n\nThe filename should not contain a directory path nor an "
         "extension.\nThe appropriate recording directory and extension ('.dat' or '.idx') will be added "
         "automatically.",
         "The path of the root recording folder.\n\nThe path should point to an existing directory.\nRecording "
         "subdirectories are automatically created inside this folder."},
        {2, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto stem = make_filename_stem_property(c.kind, "x");
        EXPECT_EQ(stem.id, "filename_stem");
        EXPECT_EQ(stem.display_name.text, "Filename");
        EXPECT_EQ(stem.description.text, c.filename_stem);
        EXPECT_EQ(stem.make_property()->get_string_value(), "x");

        const auto location = make_recording_location_directory_property(c.kind, Directory_path("/rec"));
        EXPECT_EQ(location.id, "recording_location_directory");
        EXPECT_EQ(location.display_name.text, "Root Recording Location");
        EXPECT_EQ(location.description.text, c.recording_location);
        const auto property = location.make_property();
        // The value is a variant, so comparing with a Directory_path checks the type held as well
        // as the path. A plain string with the same characters would not be equal.
        EXPECT_EQ(property->get_value(), Property_value(Directory_path("/rec")));
        EXPECT_EQ(property->value_type(), to_index(Property_value_type::Directory_path));
    }
}

TEST(PropertyDefinition, MakesPropertiesFromDefinitions) {
    // The optional text is added to the fixed description after a blank line. Without it, as
    // checked further down, the description ends at the fixed part with no trailing line breaks.
    auto branch = make_branch_property(3, Text("Branch 0 is the main branch."));
    EXPECT_EQ(branch.id, "branch");
    auto property = branch.make_property();
    EXPECT_EQ(property->display_name().text, "Branch");
    EXPECT_EQ(property->description().text,
              "The branch to which the data gets added.\nFor more information, see the Coordinate Combiner.\n\n"
              "Branch 0 is the main branch.");
    EXPECT_EQ(property->get_unsigned_value(), 3u);
    EXPECT_FALSE(property->is_collection());

    EXPECT_EQ(make_branch_property(0, std::nullopt).make_property()->description().text,
              "The branch to which the data gets added.\nFor more information, see the Coordinate Combiner.");

    // A definition without a default value makes no property at all. The result is a null pointer,
    // not an exception, so callers have to check it before use.
    branch.default_value.reset();
    EXPECT_EQ(branch.make_property(), nullptr);

    // A range and dependencies carry over; unsigned choices from a map.
    Property_definition<std::uint32_t> ranged;
    ranged.display_name = Text("Level");
    ranged.default_value = 50;
    ranged.minimum = 10;
    ranged.maximum = 20;
    ranged.step = 5;
    ranged.depends_on_ids = {"mode"};
    property = ranged.make_property();
    // The default of 50 lies above the maximum of 20, so the property starts at 20. A default
    // outside the range is moved to the nearest bound and not refused.
    EXPECT_EQ(property->get_unsigned_value(), 20u);
    EXPECT_EQ(property->depends_on_ids(), Property_id_set{"mode"});
    EXPECT_EQ(property->range().step(), Property_value(std::uint32_t{5}));

    // The choices are given as 2 then 1 but come out as 1 then 2, because the map orders them by
    // key. Each display name is the number written as text, and the mapped text becomes the
    // description.
    ranged.set_allowed_values({{2, Text("Two.")}, {1, Text("One.")}});
    ranged.default_value = 2;
    property = ranged.make_property();
    ASSERT_TRUE(property->allowed_values());
    const auto& entries = property->allowed_values()->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].value, Property_value(std::uint32_t{1}));
    EXPECT_EQ(entries[0].display_name.text, "1");
    EXPECT_EQ(entries[0].description.text, "One.");
    // Choices take the place of the range. The definition still has its minimum of 10, maximum of
    // 20 and step of 5, yet the property has an empty range, which is also why the default of 2 is
    // accepted although it is below 10.
    EXPECT_TRUE(property->range().empty());
    // With choices there is no moving to a near value: 3 is neither 1 nor 2, so making the
    // property throws, unlike the out-of-range default above.
    ranged.default_value = 3;
    EXPECT_THROW(ranged.make_property(), Bad_property_value);
}

TEST(StreamIndex, PropertyAndParts) {
    // The text is split at each comma and nothing else is done to it, so a text with n commas
    // gives n + 1 parts. "1,2,3," has three commas and gives four parts, the last one empty;
    // blanks stay in their part, and an empty text gives one empty part, not an empty list.
    const struct {
        const char* text;
        std::vector<std::string> parts;
    } cases[] = {
        {"1", {"1"}},
        {"1,2,3", {"1", "2", "3"}},
        {"1,2,3,", {"1", "2", "3", ""}},
        {"1,,2", {"1", "", "2"}},
        {" 1, 2", {" 1", " 2"}},
        {"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(Stream_index_list(c.text).parts, c.parts) << c.text;
    EXPECT_EQ(Stream_index_list().text, "1");

    test::Owner owner;
    EXPECT_FALSE(has_stream_index_property(owner.properties));
    // The default text "1" belongs to the list type and does not stand in for an absent property:
    // reading from an owner without one throws. The presence check is the way to ask without an
    // exception.
    EXPECT_THROW(get_stream_index_list(owner.properties), std::out_of_range);
    add_stream_index_property("4,5", owner);
    EXPECT_TRUE(has_stream_index_property(owner.properties));
    EXPECT_EQ(get_stream_index_list(owner.properties).parts, (std::vector<std::string>{"4", "5"}));
    const auto property = owner.properties.get_property("stream_index");
    EXPECT_EQ(property->display_name().text, "Stream Index");
    EXPECT_EQ(property->description().text,
              "The information stream identifier to attach to output messages.\nSpecify multiple stream indices by "
              "separating them with a comma. E.g., '1,2,3'.");
    // The id is already taken by the property added above, so a second one is refused rather than
    // replacing the first.
    EXPECT_THROW(add_stream_index_property("1", owner), cntr::Map_insertion_failure);
}

TEST(NetworkEndpoint, ReadsHostPortAndProtocol) {
    test::Owner owner;
    owner.add_property("host", make_string_property(Text("Host"), Text(""), "10.0.0.7"));
    // The port must be held as an unsigned number, because the endpoint reads that type directly;
    // the last check of this test depends on it.
    owner.add_property("port", std::make_unique<Property>(Text("Port"), Text(""), std::uint32_t{80}, Property_range(),
                                                          Property_id_set{}));
    owner.add_property("protocol", make_string_property(Text("Protocol"), Text(""), "ws"));

    Network_endpoint endpoint;
    // Before anything is read, the endpoint has the tcp protocol, an empty host and port 0.
    EXPECT_EQ(endpoint.to_uri(), "tcp://:0");
    endpoint.read_properties(owner.properties);
    EXPECT_EQ(endpoint.to_uri(), "ws://10.0.0.7:80");

    // This property is plain text without choices, so it accepts "http". The mistake shows only
    // when the endpoint turns the text into a protocol.
    owner.properties.get_property("protocol")->set_value(0, std::string("http"));
    owner.properties.get_property("host")->set_value(0, std::string("other"));
    EXPECT_THROW(endpoint.read_properties(owner.properties), Bad_enum_storage_string);
    // The host was changed to "other" before the failed read, yet the old address is still
    // reported in full. A read that throws leaves the endpoint as it was, with no mix of old and
    // new parts.
    EXPECT_EQ(endpoint.to_uri(), "ws://10.0.0.7:80");

    // The text "80" is not converted to a number. The protocol is still the unknown "http" here,
    // so getting the variant error also shows that the port's type is checked before the
    // protocol's text is resolved.
    owner.replace_property("port", make_string_property(Text("Port"), Text(""), "80"));
    EXPECT_THROW(endpoint.read_properties(owner.properties), std::bad_variant_access);
}

TEST(CatalogOptions, AppendKeyValueOptions) {
    pb::controlmessages::v1::OutputCatalogEntry entry;
    // The entry's own fields are filled in by hand because the option helpers below only add
    // options. The final IsInitialized check is true only if no required protobuf field is unset.
    entry.set_url("tavin:/location/rec");
    entry.set_name("writer_1");
    entry.set_direction(pb::controlmessages::v1::OutputCatalogEntry::OUTGOING);
    add_filename_stem_option(entry, "day1");
    // Reader and writer behavior use the same key. The helpers append without looking for an
    // earlier entry, so both options remain, in call order, and the count is three.
    add_reader_network_behavior_option(Reader_network_behavior::Pull, entry);
    add_writer_network_behavior_option(Writer_network_behavior::Publish_subscribe_slow, entry);
    ASSERT_EQ(entry.options_size(), 3);
    const std::pair<const char*, const char*> expected[] = {
        {"filename_stem", "day1"}, {"network_behavior", "pull"}, {"network_behavior", "Publish_subscribe_slow"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entry.options(i).key(), expected[i].first);
        EXPECT_EQ(entry.options(i).value(), expected[i].second);
    }
    EXPECT_TRUE(entry.IsInitialized());
}

TEST(SharedProperties, KeyTextsAndPluginTypeNames) {
    EXPECT_EQ(host_property_id(), "host");
    EXPECT_EQ(port_property_id(), "port");
    EXPECT_EQ(protocol_property_id(), "protocol");
    EXPECT_EQ(filename_stem_property_id(), "filename_stem");
    EXPECT_EQ(reader_network_behavior_property_id(), "network_behavior");
    EXPECT_EQ(writer_network_behavior_property_id(), "network_behavior");
    // These full type names are compared as literal texts, so renaming or moving a plugin class
    // does not go unnoticed here.
    EXPECT_EQ(base_type_writer_type_name(),
              "tavin::cmp::plg::diskio::file_writer::base_type_writer::Base_type_writer");
    EXPECT_EQ(base_type_writer_sha256_type_name(),
              "tavin::cmp::plg::diskio::file_writer::base_type_writer_sha256::Base_type_writer_sha256");
    EXPECT_EQ(network_reader_type_name(), "tavin::cmp::plg::network::reader::Network_reader");
    EXPECT_EQ(network_writer_type_name(), "tavin::cmp::plg::network::writer::Network_writer");
}

TEST(InitializationContext, ValuesOfAnyTypeByKey) {
    Initialization_context context;
    EXPECT_EQ(Initialization_context::connection_information_key(), "connection_information");
    // An unknown key gives an empty value, so a lookup needs no earlier check for presence.
    EXPECT_FALSE(context.get("unknown").has_value());
    int graph = 7;
    // The context holds the pointer itself, so the comparison below is with the address of the
    // local variable, which has to outlive its use through the context.
    context.set(Initialization_context::connection_information_key(), &graph);
    context.set("name", std::string("engine"));
    EXPECT_EQ(context.get_as<int*>("connection_information"), &graph);
    EXPECT_EQ(context.get_as<std::string>("name"), "engine");
    // Asking for a type other than the stored one gives an empty result, not an exception. The
    // types must match exactly, as with int* above.
    EXPECT_FALSE(context.get_as<int>("name"));
    // Setting an existing key replaces its value and may change its type: "name" held a string and
    // now holds an int.
    context.set("name", 3);
    EXPECT_EQ(context.get_as<int>("name"), 3);
}

} // namespace
} // namespace tavin::cmp
